// The classes of a block with Advanced SIMD, which every 64-bit ARM
// processor has: the lead bytes of 64 bytes, compares of 16 bytes at once.
#ifndef SCAN_CLASSES_NEON_H
#define SCAN_CLASSES_NEON_H

#include <cstdint>

#include "scan/sjis_scan.h"
#include "simd/neon.h"

namespace neon {

// The lead bytes of a block as the runs read them, and whether the block holds
// END_MARKER.
inline std::uint64_t lead_bytes(const unsigned char* p, bool* ends)
{
    uint8x16_t leads[4];
    uint8x16_t end = vdupq_n_u8(0);
    for (int k = 0; k < 4; k++) {
        uint8x16_t v = vld1q_u8(p + 16 * k);
        leads[k] = vorrq_u8(in_range(v, LEAD_LOW_MIN, LEAD_LOW_MAX), in_range(v, LEAD_HIGH_MIN, LEAD_HIGH_MAX));
        end = vorrq_u8(end, vceqq_u8(v, vdupq_n_u8(END_MARKER)));
    }
    *ends = vmaxvq_u8(end) != 0;
    return block_bits(leads);
}

}  // namespace neon

#endif
