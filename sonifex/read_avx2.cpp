// The AVX2 way: the block in two 32-byte registers.
#include <immintrin.h>

#include "simd/avx2.h"
#include "simd/cpu_features.h"
#include "sonifex/block_plan.h"

namespace {

SUITE_AVX2 inline std::uint64_t mask_of(__m256i low, __m256i high)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
}

// The block's bytes as the byte S places before each, in two halves.
template <int S>
SUITE_AVX2 inline void before_avx2(__m256i low, __m256i high, __m256i* out_low, __m256i* out_high)
{
    *out_low = _mm256_alignr_epi8(low, _mm256_permute2x128_si256(low, low, 0x08), 16 - S);
    *out_high = _mm256_alignr_epi8(high, _mm256_permute2x128_si256(low, high, 0x21), 16 - S);
}

SUITE_AVX2 inline __m256i times_10_avx2(__m256i x)
{
    __m256i x2 = _mm256_add_epi8(x, x);
    __m256i x4 = _mm256_add_epi8(x2, x2);
    return _mm256_add_epi8(_mm256_add_epi8(x4, x4), x2);
}

SUITE_AVX2 inline __m256i times_10000_avx2(__m256i x)  // 10^4 = 16 modulo 256
{
    __m256i x4 = _mm256_add_epi8(_mm256_add_epi8(x, x), _mm256_add_epi8(x, x));
    return _mm256_add_epi8(_mm256_add_epi8(x4, x4), _mm256_add_epi8(x4, x4));
}

// One step of the doubling: each sum plus the sum S places before it times
// `times`, where the run of digits reaches that far.
template <int S, __m256i (*TIMES)(__m256i)>
SUITE_AVX2 inline void add_before(__m256i* low, __m256i* high, __m256i run_low, __m256i run_high)
{
    __m256i b_low, b_high;
    before_avx2<S>(*low, *high, &b_low, &b_high);
    *low = _mm256_add_epi8(*low, TIMES(_mm256_and_si256(b_low, run_low)));
    *high = _mm256_add_epi8(*high, TIMES(_mm256_and_si256(b_high, run_high)));
}

SUITE_AVX2 inline __m256i times_100_avx2(__m256i x)
{
    return times_10_avx2(times_10_avx2(x));
}

SUITE_AVX2 inline block_classes scan_block_avx2(const unsigned char* p, __m256i* remainders)
{
    __m256i v[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
    __m256i digit[2], sum[2], space[2], minus[2], sign[2], line_end[2];
    for (int h = 0; h < 2; h++) {
        digit[h] = in_range_256(v[h], '0', '9');
        space[h] = _mm256_or_si256(in_range_256(v[h], '\t', '\r'), _mm256_cmpeq_epi8(v[h], _mm256_set1_epi8(' ')));
        minus[h] = _mm256_cmpeq_epi8(v[h], _mm256_set1_epi8('-'));
        sign[h] = _mm256_or_si256(minus[h], _mm256_cmpeq_epi8(v[h], _mm256_set1_epi8('+')));
        line_end[h] = _mm256_cmpeq_epi8(v[h], _mm256_set1_epi8('\n'));
        sum[h] = _mm256_and_si256(_mm256_sub_epi8(v[h], _mm256_set1_epi8('0')), digit[h]);
    }
    block_classes c;
    c.digit = mask_of(digit[0], digit[1]);
    c.space = mask_of(space[0], space[1]);
    c.minus = mask_of(minus[0], minus[1]);
    c.sign = mask_of(sign[0], sign[1]);
    c.line_end = mask_of(line_end[0], line_end[1]);

    // The doubling, each step only where some run of digits reaches it.
    remainders[0] = sum[0];
    remainders[1] = sum[1];
    std::uint64_t runs = c.digit & c.digit << 1;  // bit i: digits at i - 1 and i
    if (runs == 0)
        return c;
    __m256i run[2], b[2];
    before_avx2<1>(digit[0], digit[1], &b[0], &b[1]);
    run[0] = _mm256_and_si256(digit[0], b[0]);
    run[1] = _mm256_and_si256(digit[1], b[1]);
    add_before<1, times_10_avx2>(&remainders[0], &remainders[1], run[0], run[1]);
    runs &= runs << 1;  // digits from i - 2 to i
    if (runs == 0)
        return c;
    before_avx2<1>(run[0], run[1], &b[0], &b[1]);
    run[0] = _mm256_and_si256(run[0], b[0]);
    run[1] = _mm256_and_si256(run[1], b[1]);
    add_before<2, times_100_avx2>(&remainders[0], &remainders[1], run[0], run[1]);
    runs &= runs << 2;  // digits from i - 4 to i
    if (runs == 0)
        return c;
    before_avx2<2>(run[0], run[1], &b[0], &b[1]);
    run[0] = _mm256_and_si256(run[0], b[0]);
    run[1] = _mm256_and_si256(run[1], b[1]);
    add_before<4, times_10000_avx2>(&remainders[0], &remainders[1], run[0], run[1]);
    return c;
}

// Reads the values of the 64 bytes at p, as read_block_values does, but
// stores them with no loop over the values: the negative ones are negated
// in the vector, and the values are gathered to the front eight bytes at a
// time by byte shuffles. Each group stores 8 bytes, so the block is left to
// the byte-wise reader 8 values before where the plan would.
SUITE_AVX2 inline int read_block_values_avx2(const unsigned char* p, long long offset, unsigned char* samples, int* count,
                                       place* at)
{
    __m256i sums[2];
    block_classes c = scan_block_avx2(p, sums);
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

SUITE_AVX2 const unsigned char* read_blocks_avx2(const unsigned char* p, const unsigned char* end, long long offset,
                                           unsigned char* samples, int* count, place* at)
{
    return read_blocks<read_block_values_avx2>(p, end, offset, samples, count, at);
}

}  // namespace

int read_samples_avx2(unsigned char* samples, std::FILE* in, bool* failed)
{
    return read_samples_with(read_blocks_avx2, samples, in, failed);
}
