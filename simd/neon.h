// For the Advanced SIMD ways, which every 64-bit ARM processor has: the
// bits of a block's compares, bit k for byte k.
#ifndef SIMD_NEON_H
#define SIMD_NEON_H

#include <cstdint>

#include <arm_neon.h>

namespace neon {

// The bits of four compares of 16 bytes each, one block: each byte
// weighted with its place in its eight and neighbours added, three times.
inline std::uint64_t block_bits(const uint8x16_t* compares)
{
    const uint8x16_t places = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t b0 = vandq_u8(compares[0], places), b1 = vandq_u8(compares[1], places);
    uint8x16_t b2 = vandq_u8(compares[2], places), b3 = vandq_u8(compares[3], places);
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(b0, b1), vpaddq_u8(b2, b3));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

// 0xFF in each byte from lo to hi, unsigned; lo must not exceed hi.
inline uint8x16_t in_range(uint8x16_t v, unsigned char lo, unsigned char hi)
{
    return vcleq_u8(vsubq_u8(v, vdupq_n_u8(lo)), vdupq_n_u8(static_cast<unsigned char>(hi - lo)));
}

}  // namespace neon

#endif
