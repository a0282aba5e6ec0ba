// The SSE2 way, which every x86-64 processor has: the block in four
// 16-byte registers.
#include <emmintrin.h>

#include "simd/sse2.h"
#include "sonifex/block_doubling.h"
#include "sonifex/block_plan.h"

namespace sse2 {

namespace {

// Also leaves each lane's digit values (0 for a byte that is no digit) in
// values[lane] and its digit bytes (0xFF) in digits[lane].
block_classes classify_block(const unsigned char* p, __m128i* values, __m128i* digits)
{
    block_classes c;
    for (int lane = 0; lane < SCAN_BLOCK / 16; lane++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
        __m128i digit = in_range(v, '0', '9');
        __m128i space = _mm_or_si128(in_range(v, '\t', '\r'), equal_to(v, ' '));
        __m128i minus = equal_to(v, '-');
        __m128i sign = _mm_or_si128(minus, equal_to(v, '+'));
        c.digit |= lane_bits(digit, lane);
        c.space |= lane_bits(space, lane);
        c.sign |= lane_bits(sign, lane);
        c.minus |= lane_bits(minus, lane);
        c.line_end |= lane_bits(equal_to(v, '\n'), lane);
        values[lane] = _mm_and_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), digit);
        digits[lane] = digit;
    }
    return c;
}

// The block in four registers, for the doubling.
struct sse2_lanes {
    using lane = __m128i;
    static constexpr int LANES = SCAN_BLOCK / 16;

    template <int S>
    static lane before(const lane* x, int l)
    {
        lane here = _mm_slli_si128(x[l], S);
        return l == 0 ? here : _mm_or_si128(here, _mm_srli_si128(x[l - 1], 16 - S));
    }

    static lane add(lane a, lane b)
    {
        return _mm_add_epi8(a, b);
    }

    static lane both(lane a, lane b)
    {
        return _mm_and_si128(a, b);
    }

    // Doublings and sums, which wrap modulo 256 by themselves.
    template <unsigned K>
    static lane times(lane x)
    {
        times_by_doubling<sse2_lanes, K>(&x);
        return x;
    }
};

block_classes scan_block(const unsigned char* p, unsigned char* remainders)
{
    __m128i sums[sse2_lanes::LANES];
    __m128i digits[sse2_lanes::LANES];
    block_classes c = classify_block(p, sums, digits);
    block_remainders<sse2_lanes>(sums, digits, c.digit);
    for (int l = 0; l < sse2_lanes::LANES; l++)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(remainders + 16 * l), sums[l]);
    return c;
}

const unsigned char* read_blocks(const unsigned char* p, const unsigned char* end, long long offset,
                                 unsigned char* samples, int* count, place* at)
{
    return walk_plain_blocks<read_block_values<scan_block>>(p, end, offset, samples, count, at);
}

}  // namespace

sample_reading read_samples(unsigned char* samples, int fd)
{
    return read_samples_with(read_blocks, samples, fd);
}

}  // namespace sse2
