// The classes of a block with Advanced SIMD, which every 64-bit ARM
// processor has: the lead bytes of 64 bytes, compares of 16 bytes at once,
// the bits gathered by weighting each byte with its place and adding
// neighbours.
#ifndef SCAN_CLASSES_NEON_H
#define SCAN_CLASSES_NEON_H

#include <cstdint>

#include <arm_neon.h>

#include "scan/sjis_scan.h"

// The run extractor's lead bytes of a block, and whether the block holds
// END_MARKER.
inline std::uint64_t lead_bytes_neon(const unsigned char* p, bool* ends)
{
    const uint8x16_t places = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t bits[4];
    uint8x16_t end = vdupq_n_u8(0);
    for (int k = 0; k < 4; k++) {
        uint8x16_t v = vld1q_u8(p + 16 * k);
        uint8x16_t low = vcleq_u8(vsubq_u8(v, vdupq_n_u8(LEAD_LOW_MIN)), vdupq_n_u8(LEAD_LOW_MAX - LEAD_LOW_MIN));
        uint8x16_t high = vcleq_u8(vsubq_u8(v, vdupq_n_u8(LEAD_HIGH_MIN)), vdupq_n_u8(LEAD_HIGH_MAX - LEAD_HIGH_MIN));
        bits[k] = vandq_u8(vorrq_u8(low, high), places);
        end = vorrq_u8(end, vceqq_u8(v, vdupq_n_u8(END_MARKER)));
    }
    *ends = vmaxvq_u8(end) != 0;
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(bits[0], bits[1]), vpaddq_u8(bits[2], bits[3]));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

#endif
