// For the AVX-512 ways of the programs: byte compares as bit masks, bit k
// for byte k, and the packing of a block's places in use.
#ifndef SIMD_AVX512_H
#define SIMD_AVX512_H

#include <cstdint>

#include <immintrin.h>

#include "simd/cpu_features.h"

namespace avx512 {

// The bytes from lo to hi, unsigned; lo must not exceed hi.
SUITE_AVX512 inline std::uint64_t in_range(__m512i v, unsigned char lo, unsigned char hi)
{
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(lo))),
                                  _mm512_set1_epi8(static_cast<char>(hi - lo)));
}

SUITE_AVX512 inline std::uint64_t equal_to(__m512i v, unsigned char value)
{
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(value)));
}

// The bytes stored at once by compress_places.
constexpr int PLACES_STORE = 64;

// Writes to `out`, in order, those of the 64 places that are in use: 32
// bytes' two places each, interleaved, the first places of the 32 in use
// where `first` has their bits set and the second where `second` does.
// Returns the new end; PLACES_STORE bytes are stored.
SUITE_AVX512 inline unsigned char* compress_places(__m512i places, std::uint32_t first, std::uint32_t second,
                                                   unsigned char* out)
{
    std::uint64_t used = _pdep_u64(first, 0x5555555555555555u) | _pdep_u64(second, 0xAAAAAAAAAAAAAAAAu);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(used, places));
    // Counted apart: where the next bytes go is then known before `used` is.
    return out + __builtin_popcount(first) + __builtin_popcount(second);
}

}  // namespace avx512

#endif
