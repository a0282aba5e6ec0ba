// The widest way, for processors with AVX-512 and its byte instructions:
// the block is one register, its classes are bit masks as they come, the
// doubling adds only where the masks say, and the finished values are
// packed to the front by one compress and stored together. Every block is
// read whole: a value that runs on past its end is carried into the next.
#include <immintrin.h>

#include "simd/avx512.h"
#include "simd/cpu_features.h"
#include "sonifex/reader.h"

namespace avx512 {

namespace {

// The bit matrix of a shift of each byte left by k, for the affine byte
// transform: row 7 - i of the matrix picks the bit of x that becomes bit i.
constexpr std::uint64_t shift_left_matrix(int k)
{
    std::uint64_t m = 0;
    for (int i = k; i < 8; i++)
        m |= (std::uint64_t{1} << (i - k)) << (8 * (7 - i));
    return m;
}

// Each byte times C, modulo 256: a shift of every byte for each bit of C,
// one affine transform each, and their sum.
template <int C>
SUITE_AVX512 inline __m512i times(__m512i x)
{
    __m512i sum = _mm512_setzero_si512();
    for (int k = 0; k < 8; k++) {
        if ((C >> k) & 1)
            sum = _mm512_add_epi8(sum, _mm512_gf2p8affine_epi64_epi8(
                                           x, _mm512_set1_epi64(static_cast<long long>(shift_left_matrix(k))), 0));
    }
    return sum;
}

// Each sum plus C times the sum S places before it, where `run` says that
// the digits reach that far (and so never before byte 0); zero elsewhere.
template <int S, int C>
SUITE_AVX512 inline __m512i add_before(__m512i sum, std::uint64_t run, __m512i places)
{
    __m512i before = _mm512_maskz_permutexvar_epi8(run, _mm512_sub_epi8(places, _mm512_set1_epi8(S)), sum);
    return _mm512_add_epi8(sum, times<C>(before));
}

// A value that runs on past the end of a block: where it starts (its sign,
// or its first digit), whether it is negative, and the remainder of its
// digits so far. With it, every block is read whole, whatever straddles.
struct value_carry {
    const unsigned char* start = nullptr;  // nullptr: no value runs on
    unsigned remainder = 0;
    bool negative = false;
};

// 10^k modulo 256; from 10^8 on, 0.
constexpr unsigned POWER_OF_TEN_MOD_256[9] = {1, 10, 100, 232, 16, 160, 64, 128, 0};

SUITE_AVX512 const unsigned char* read_blocks(const unsigned char* p, const unsigned char* end, long long offset,
                                              unsigned char* samples, int* count, place* at)
{
    alignas(64) static const unsigned char PLACES[SCAN_BLOCK] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    const __m512i places = _mm512_load_si512(PLACES);
    const std::uint64_t last = std::uint64_t{1} << (SCAN_BLOCK - 1);
    const std::uint64_t all = ~std::uint64_t{0};
    int n = *count;
    value_carry carry;
    for (; end - p >= SCAN_BLOCK; p += SCAN_BLOCK, offset += SCAN_BLOCK) {
        __m512i v = _mm512_loadu_si512(p);
        __m512i sum = _mm512_sub_epi8(v, _mm512_set1_epi8('0'));  // read only at digits
        std::uint64_t digit = _mm512_cmple_epu8_mask(sum, _mm512_set1_epi8(9));
        std::uint64_t space = in_range(v, '\t', '\r') | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' '));
        std::uint64_t minus = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('-'));
        std::uint64_t sign = minus | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('+'));
        if (!is_plain_block(digit, space, sign) || (carry.start != nullptr && (digit & 1) == 0))
            break;  // a byte that no value can hold, or a sign not followed by a digit
        if (!clear_of_limit(n, SCAN_BLOCK - SCAN_BLOCK / 2))
            break;  // 64 samples are stored at once

        // Whether the digits at the block's end go on in the next block; at
        // the end of the data read so far, assume they do.
        bool runs_on = (digit & last) != 0 && (end - p == SCAN_BLOCK || is_digit(p[SCAN_BLOCK]));
        std::uint64_t firsts = value_firsts(digit);
        std::uint64_t ends = value_lasts(digit) & ~(runs_on ? last : 0);
        std::uint64_t negative_ends = negative_ends_of(ends, digit, firsts, minus);
        // A value carried in from the last block ends at this block's first
        // end, and its digits so far count there too.
        std::uint64_t carried_end = carry.start != nullptr ? ends & (0 - ends) : 0;
        int length = digit == all ? SCAN_BLOCK : __builtin_ctzll(~digit);
        unsigned carried = carry.remainder * POWER_OF_TEN_MOD_256[length < 8 ? length : 8];
        negative_ends |= carry.negative ? carried_end : 0;

        std::uint64_t run = digit & (digit << 1);
        sum = add_before<1, 10>(sum, run, places);
        run &= run << 1;
        sum = add_before<2, 100>(sum, run, places);
        run &= run << 2;
        sum = add_before<4, 10000 % 256>(sum, run, places);
        sum = _mm512_mask_add_epi8(sum, carried_end, sum, _mm512_set1_epi8(static_cast<char>(carried)));
        sum = _mm512_mask_sub_epi8(sum, negative_ends, _mm512_setzero_si512(), sum);
        _mm512_storeu_si512(samples + n, _mm512_maskz_compress_epi8(ends, sum));
        n += __builtin_popcountll(ends);

        // What runs on: the value of the block's last digits (carried on
        // when they fill the block), or a sign in its last byte.
        value_carry next;
        if (runs_on) {
            int first = 63 - __builtin_clzll(firsts);
            bool goes_on = first == 0 && carry.start != nullptr;
            bool signed_value = first > 0 && ((sign >> (first - 1)) & 1);
            next.start = goes_on ? carry.start : p + first - (signed_value ? 1 : 0);
            next.negative = goes_on ? carry.negative : first > 0 && ((minus >> (first - 1)) & 1);
            // The block holds the value's last eight digits, or all of them.
            next.remainder = static_cast<unsigned char>(_mm_extract_epi8(_mm512_maskz_extracti32x4_epi32(0xF, sum, 3), 15));
        } else if (sign & last) {
            next.start = p + SCAN_BLOCK - 1;
            next.negative = (minus & last) != 0;
        }
        carry = next;
        count_lines(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')), offset, at);
    }
    *count = n;
    return carry.start != nullptr ? carry.start : p;
}

}  // namespace

sample_reading read_samples(unsigned char* samples, int fd)
{
    return read_samples_with(read_blocks, samples, fd);
}

}  // namespace avx512
