// The SSE2 way, which every x86-64 processor has: the block in four
// 16-byte registers.
#include <emmintrin.h>

#include "simd/sse2.h"
#include "sonifex/block_plan.h"

namespace {

// Also leaves each lane's digit values (0 for a byte that is no digit) in
// values[lane] and its digit bytes (0xFF) in digits[lane].
block_classes classify_block(const unsigned char* p, __m128i* values, __m128i* digits)
{
    block_classes c = {0, 0, 0, 0, 0};
    for (int lane = 0; lane < SCAN_BLOCK / 16; lane++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
        __m128i digit = in_range_128(v, '0', '9');
        __m128i space = _mm_or_si128(in_range_128(v, '\t', '\r'), equal_to_128(v, ' '));
        __m128i minus = equal_to_128(v, '-');
        __m128i sign = _mm_or_si128(minus, equal_to_128(v, '+'));
        c.digit |= lane_bits_128(digit, lane);
        c.space |= lane_bits_128(space, lane);
        c.sign |= lane_bits_128(sign, lane);
        c.minus |= lane_bits_128(minus, lane);
        c.line_end |= lane_bits_128(equal_to_128(v, '\n'), lane);
        values[lane] = _mm_and_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), digit);
        digits[lane] = digit;
    }
    return c;
}

constexpr int LANES = SCAN_BLOCK / 16;

// Each byte of the block as the byte S places before it; the block starts
// outside any value, so what lies before it counts as no digit.
template <int S>
inline __m128i from_before(const __m128i* x, int lane)
{
    __m128i here = _mm_slli_si128(x[lane], S);
    return lane == 0 ? here : _mm_or_si128(here, _mm_srli_si128(x[lane - 1], 16 - S));
}

// Each byte times 10, 100 and 10^4, modulo 256: doublings and sums, which
// wrap modulo 256 by themselves.
inline __m128i times_10(__m128i x)
{
    __m128i x2 = _mm_add_epi8(x, x);
    __m128i x8 = _mm_add_epi8(_mm_add_epi8(x2, x2), _mm_add_epi8(x2, x2));
    return _mm_add_epi8(x8, x2);
}

inline __m128i times_100(__m128i x)
{
    return times_10(times_10(x));
}

inline __m128i times_10000(__m128i x)  // 10^4 = 16 modulo 256
{
    __m128i x4 = _mm_add_epi8(_mm_add_epi8(x, x), _mm_add_epi8(x, x));
    return _mm_add_epi8(_mm_add_epi8(x4, x4), _mm_add_epi8(x4, x4));
}

// For every byte that ends a value, that value modulo 256; all the block's
// values at once. 10^8 is a multiple of 256, so a value's last eight digits
// are all that count, and they are summed by doubling: each digit with the
// one before it, each pair with the pair before it, each four with the four
// before them, as far as the value reaches. A step that no run of digits in
// the block reaches is left out: short values, the usual kind, take one or
// two steps.
void block_remainders(__m128i* sum, const __m128i* digits, std::uint64_t digit_bits)
{
    std::uint64_t runs = digit_bits & digit_bits << 1;  // bit i: digits at i - 1 and i
    if (runs == 0)
        return;
    __m128i run[LANES];  // run[i]: the bytes i - k to i are all digits, for the k of the step
    for (int l = 0; l < LANES; l++) {
        run[l] = _mm_and_si128(digits[l], from_before<1>(digits, l));
    }
    __m128i next[LANES];
    for (int l = 0; l < LANES; l++)
        next[l] = _mm_add_epi8(sum[l], times_10(_mm_and_si128(from_before<1>(sum, l), run[l])));
    runs &= runs << 1;  // digits from i - 2 to i
    if (runs == 0) {
        for (int l = 0; l < LANES; l++)
            sum[l] = next[l];
        return;
    }
    for (int l = LANES - 1; l >= 0; l--)
        run[l] = _mm_and_si128(run[l], from_before<1>(run, l));
    for (int l = 0; l < LANES; l++)
        sum[l] = _mm_add_epi8(next[l], times_100(_mm_and_si128(from_before<2>(next, l), run[l])));
    runs &= runs << 2;  // digits from i - 4 to i
    if (runs == 0)
        return;
    for (int l = LANES - 1; l >= 0; l--)
        run[l] = _mm_and_si128(run[l], from_before<2>(run, l));
    for (int l = 0; l < LANES; l++)
        next[l] = _mm_add_epi8(sum[l], times_10000(_mm_and_si128(from_before<4>(sum, l), run[l])));
    for (int l = 0; l < LANES; l++)
        sum[l] = next[l];
}

block_classes scan_block_sse2(const unsigned char* p, unsigned char* remainders)
{
    __m128i sums[LANES];
    __m128i digits[LANES];
    block_classes c = classify_block(p, sums, digits);
    block_remainders(sums, digits, c.digit);
    for (int l = 0; l < LANES; l++)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(remainders + 16 * l), sums[l]);
    return c;
}

const unsigned char* read_blocks_sse2(const unsigned char* p, const unsigned char* end, long long offset,
                                      unsigned char* samples, int* count, place* at)
{
    return read_blocks<read_block_values<scan_block_sse2>>(p, end, offset, samples, count, at);
}

}  // namespace

int read_samples_sse2(unsigned char* samples, std::FILE* in, bool* failed)
{
    return read_samples_with(read_blocks_sse2, samples, in, failed);
}
