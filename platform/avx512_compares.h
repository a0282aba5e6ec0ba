// For the AVX-512 ways of the programs: byte compares as bit masks, bit k
// for byte k.
#ifndef PLATFORM_AVX512_COMPARES_H
#define PLATFORM_AVX512_COMPARES_H

#include <cstdint>

#include <immintrin.h>

// The bytes from lo to hi, unsigned; lo must not exceed hi.
__attribute__((target("avx512f,avx512bw"))) inline std::uint64_t in_range_512(__m512i v, unsigned char lo,
                                                                             unsigned char hi)
{
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(lo))),
                                  _mm512_set1_epi8(static_cast<char>(hi - lo)));
}

__attribute__((target("avx512f,avx512bw"))) inline std::uint64_t equal_to_512(__m512i v, unsigned char value)
{
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(value)));
}

#endif
