// The Advanced SIMD way, for 64-bit ARM: the lead bytes of a block found 16
// bytes at a time.
#include <arm_neon.h>

#include "sift_words.h"

namespace {

// The lead bytes of 64 bytes with Advanced SIMD, which every 64-bit ARM
// processor has: compares of 16 bytes at once, then the bits gathered by
// weighting each byte with its place and adding neighbours.
std::uint64_t lead_bytes_neon(const unsigned char* p)
{
    const uint8x16_t places = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t bits[4];
    for (int k = 0; k < 4; k++) {
        uint8x16_t v = vld1q_u8(p + 16 * k);
        uint8x16_t low = vcleq_u8(vsubq_u8(v, vdupq_n_u8(0x80)), vdupq_n_u8(0x9F - 0x80));
        uint8x16_t high = vcleq_u8(vsubq_u8(v, vdupq_n_u8(0xE0)), vdupq_n_u8(0xEF - 0xE0));
        bits[k] = vandq_u8(vorrq_u8(low, high), places);
    }
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(bits[0], bits[1]), vpaddq_u8(bits[2], bits[3]));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

}  // namespace

int sift_runs_neon(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return sift_runs_by_words<lead_bytes_neon>(state, in, count, out);
}
