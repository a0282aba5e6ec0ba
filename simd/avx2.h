// For the AVX2 ways of the programs: byte compares and their bit masks, a
// byte mask from a bit mask, and the byte shuffles that gather to the front,
// in order, the bytes of 8 that a mask selects.
#ifndef SIMD_AVX2_H
#define SIMD_AVX2_H

#include <cstdint>

#include <immintrin.h>

#include "simd/cpu_features.h"

namespace avx2 {

// For each 8-bit mask, the pshufb indexes that gather the bytes whose bits
// are set to the front, in order.
struct gather_table {
    std::uint64_t index[256];
};

constexpr gather_table make_gather_table()
{
    gather_table t = {};
    for (int mask = 0; mask < 256; mask++) {
        int out = 0;
        for (int k = 0; k < 8; k++) {
            if (mask & (1 << k))
                t.index[mask] |= static_cast<std::uint64_t>(k) << (8 * out++);
        }
    }
    return t;
}

inline constexpr gather_table GATHER = make_gather_table();

// A 32-byte mask, 0xFF where the bit of `bits` for that byte is set.
SUITE_AVX2 inline __m256i byte_mask(std::uint32_t bits)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                            2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, select), select);
}

// 0xFF in each byte from lo to hi, unsigned; lo must not exceed hi.
SUITE_AVX2 inline __m256i in_range(__m256i v, unsigned char lo, unsigned char hi)
{
    __m256i shifted = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(lo)));
    __m256i width = _mm256_set1_epi8(static_cast<char>(hi - lo));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(shifted, width), shifted);
}

SUITE_AVX2 inline __m256i equal_to(__m256i v, unsigned char value)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(value)));
}

// Writes to `out`, in order, the bytes of `bytes` whose bits are set in the
// low 16 bits of `mask`, 8 at a time: one shuffle gathers those of each half
// to its front, and the halves are stored one after the other. Returns the
// new end; 8 bytes past it may be overwritten.
SUITE_AVX2 inline unsigned char* gather_16(__m128i bytes, unsigned mask, unsigned char* out)
{
    const std::uint64_t high_half = 0x0808080808080808u;
    unsigned low = mask & 0xFFu;
    unsigned high = (mask >> 8) & 0xFFu;
    __m128i index = _mm_set_epi64x(static_cast<long long>(GATHER.index[high] | high_half),
                                   static_cast<long long>(GATHER.index[low]));
    __m128i packed = _mm_shuffle_epi8(bytes, index);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    out += __builtin_popcount(low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
    return out + __builtin_popcount(high);
}

// The same for 32 bytes, a register's two halves one after the other.
SUITE_AVX2 inline unsigned char* gather_32(__m256i bytes, std::uint32_t mask, unsigned char* out)
{
    out = gather_16(_mm256_castsi256_si128(bytes), mask & 0xFFFFu, out);
    return gather_16(_mm256_extracti128_si256(bytes, 1), mask >> 16, out);
}

// Writes to `out` what is in use of 32 bytes that have two places each, in
// the order byte 0's first place, its second place, byte 1's first place...:
// the first places are the bytes of `first`, in use where `first_used` has
// their bits set, and the same for the second. Returns the new end; 8 bytes
// past it may be overwritten.
SUITE_AVX2 inline unsigned char* gather_two_places(__m256i first, __m256i second, std::uint32_t first_used,
                                                   std::uint32_t second_used, unsigned char* out)
{
    std::uint64_t used = _pdep_u64(first_used, 0x5555555555555555u) | _pdep_u64(second_used, 0xAAAAAAAAAAAAAAAAu);
    // Each 128-bit lane interleaves 8 bytes of each: the low halves give
    // bytes 0 to 7 and 16 to 23, the high halves 8 to 15 and 24 to 31.
    __m256i low = _mm256_unpacklo_epi8(first, second);
    __m256i high = _mm256_unpackhi_epi8(first, second);
    __m256i bytes_0_to_15 = _mm256_permute2x128_si256(low, high, 0x20);
    __m256i bytes_16_to_31 = _mm256_permute2x128_si256(low, high, 0x31);
    out = gather_16(_mm256_castsi256_si128(bytes_0_to_15), static_cast<unsigned>(used), out);
    out = gather_16(_mm256_extracti128_si256(bytes_0_to_15, 1), static_cast<unsigned>(used >> 16), out);
    out = gather_16(_mm256_castsi256_si128(bytes_16_to_31), static_cast<unsigned>(used >> 32), out);
    return gather_16(_mm256_extracti128_si256(bytes_16_to_31, 1), static_cast<unsigned>(used >> 48), out);
}

// Writes to `out`, in order, the bytes of bytes[0, 64) whose bits are set in
// `keep`, eight at a time: one shuffle gathers those of each eight to its
// front. Returns the new end; 8 bytes past it may be overwritten.
SUITE_AVX2 inline unsigned char* gather_64(const unsigned char* bytes, std::uint64_t keep, unsigned char* out)
{
    for (int group = 0; group < 8; group++) {
        unsigned mask = static_cast<unsigned>(keep >> (8 * group)) & 0xFFu;
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * group));
        __m128i index = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&GATHER.index[mask]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, index));
        out += __builtin_popcount(mask);
    }
    return out;
}

// The bits of a compare of the 32 bytes that lie 32 * lane bytes into a block.
SUITE_AVX2 inline std::uint64_t lane_bits(__m256i v, int lane)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(v))) << (32 * lane);
}

}  // namespace avx2

#endif
