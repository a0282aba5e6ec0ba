// The AVX2 way: the block in two 32-byte registers.
#include <immintrin.h>

#include "simd/avx2.h"
#include "simd/cpu_features.h"
#include "sonifex/block_plan.h"
#define DOUBLING_TARGET SUITE_AVX2
#include "sonifex/block_doubling.h"

namespace avx2 {

namespace {

// The bits of a compare of the whole block, in two halves.
SUITE_AVX2 inline std::uint64_t mask_of(__m256i low, __m256i high)
{
    return lane_bits(low, 0) | lane_bits(high, 1);
}

// The block in two registers, for the doubling; each function always
// inlined, as a copy of its own would pass a register outside the way.
struct avx2_lanes {
    using lane = __m256i;
    static constexpr int LANES = 2;

    template <int S>
    SUITE_AVX2 __attribute__((always_inline)) static lane before(const lane* x, int half)
    {
        // the 16 bytes before each lane's own, the first half's from nothing
        lane lanes_before = half == 0 ? _mm256_permute2x128_si256(x[0], x[0], 0x08)
                                      : _mm256_permute2x128_si256(x[0], x[1], 0x21);
        return _mm256_alignr_epi8(x[half], lanes_before, 16 - S);
    }

    SUITE_AVX2 __attribute__((always_inline)) static lane add(lane a, lane b)
    {
        return _mm256_add_epi8(a, b);
    }

    SUITE_AVX2 __attribute__((always_inline)) static lane both(lane a, lane b)
    {
        return _mm256_and_si256(a, b);
    }

    template <unsigned K>
    SUITE_AVX2 __attribute__((always_inline)) static lane times(lane x)
    {
        times_by_doubling<avx2_lanes, K>(&x);
        return x;
    }
};

SUITE_AVX2 inline block_classes scan_block(const unsigned char* p, __m256i* remainders)
{
    __m256i v[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
    __m256i digit[2], sum[2], space[2], minus[2], sign[2], line_end[2];
    for (int h = 0; h < 2; h++) {
        digit[h] = in_range(v[h], '0', '9');
        space[h] = _mm256_or_si256(in_range(v[h], '\t', '\r'), equal_to(v[h], ' '));
        minus[h] = equal_to(v[h], '-');
        sign[h] = _mm256_or_si256(minus[h], equal_to(v[h], '+'));
        line_end[h] = equal_to(v[h], '\n');
        sum[h] = _mm256_and_si256(_mm256_sub_epi8(v[h], _mm256_set1_epi8('0')), digit[h]);
    }
    block_classes c;
    c.digit = mask_of(digit[0], digit[1]);
    c.space = mask_of(space[0], space[1]);
    c.minus = mask_of(minus[0], minus[1]);
    c.sign = mask_of(sign[0], sign[1]);
    c.line_end = mask_of(line_end[0], line_end[1]);

    remainders[0] = sum[0];
    remainders[1] = sum[1];
    block_remainders<avx2_lanes>(remainders, digit, c.digit);
    return c;
}

// Reads the values of the 64 bytes at p, as read_block_values does, but
// stores them with no loop over the values: the negative ones are negated
// in the vector, and the values are gathered to the front eight bytes at a
// time by byte shuffles. Each group stores 8 bytes, so the block is left to
// the byte-wise reader 8 values before where the plan would.
SUITE_AVX2 inline int read_block_values(const unsigned char* p, long long offset, unsigned char* samples, int* count,
                                        place* at)
{
    __m256i sums[2];
    block_classes c = scan_block(p, sums);
    if (!clear_of_limit(*count, 8))
        return 0;  // a group stores 8 bytes
    block_plan plan = plan_block(c, *count);
    if (plan.taken == 0)
        return 0;
    alignas(32) unsigned char values[SCAN_BLOCK];
    for (int h = 0; h < 2; h++) {
        __m256i negative = byte_mask(static_cast<std::uint32_t>(plan.negative_ends >> (32 * h)));
        __m256i v = _mm256_sub_epi8(_mm256_xor_si256(sums[h], negative), negative);
        _mm256_store_si256(reinterpret_cast<__m256i*>(values + 32 * h), v);
    }
    *count = static_cast<int>(gather_64(values, plan.ends, samples + *count) - samples);
    count_lines(plan.line_ends, offset, at);
    return plan.taken;
}

SUITE_AVX2 const unsigned char* read_blocks(const unsigned char* p, const unsigned char* end, long long offset,
                                            unsigned char* samples, int* count, place* at)
{
    return walk_plain_blocks<read_block_values>(p, end, offset, samples, count, at);
}

}  // namespace

sample_reading read_samples(unsigned char* samples, int fd)
{
    return read_samples_with(read_blocks, samples, fd);
}

}  // namespace avx2
