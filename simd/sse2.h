// For the SSE2 ways of the programs, which every x86-64 processor has:
// byte compares of 16 bytes, unsigned (SSE2 compares bytes signed, so the
// top bit is flipped first), and their bit masks.
#ifndef SIMD_SSE2_H
#define SIMD_SSE2_H

#include <cstdint>

#include <emmintrin.h>

namespace sse2 {

inline __m128i flipped(__m128i v)
{
    return _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
}

// 0xFF in each byte from lo on, unsigned.
inline __m128i at_least(__m128i v, unsigned char lo)
{
    return _mm_cmpgt_epi8(flipped(v), _mm_set1_epi8(static_cast<char>((lo - 1) ^ 0x80)));
}

// 0xFF in each byte from lo to hi, unsigned; lo must not exceed hi.
inline __m128i in_range(__m128i v, unsigned char lo, unsigned char hi)
{
    __m128i s = flipped(v);
    return _mm_and_si128(_mm_cmpgt_epi8(s, _mm_set1_epi8(static_cast<char>((lo - 1) ^ 0x80))),
                         _mm_cmplt_epi8(s, _mm_set1_epi8(static_cast<char>((hi + 1) ^ 0x80))));
}

inline __m128i equal_to(__m128i v, unsigned char value)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(value)));
}

// The bits of a compare of the 16 bytes that lie 16 * lane bytes into a block.
inline std::uint64_t lane_bits(__m128i v, int lane)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFFu) << (16 * lane);
}

}  // namespace sse2

#endif
