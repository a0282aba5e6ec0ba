// The portable way: the lead bytes of a block found eight bytes at a time
// in 64-bit words, the same way on machines of either byte order.
#include "byte_words.h"
#include "sift_words.h"

namespace {

// One bit for each byte whose high bit is set in m, the first byte's lowest.
inline std::uint64_t byte_bits(std::uint64_t m)
{
    return ((m >> 7) * 0x0102040810204080u) >> 56;
}

// One bit for each byte of the 64 at p that is a lead byte (0x80 to 0x9F, or
// 0xE0 to 0xEF), found eight bytes at a time.
std::uint64_t lead_bytes(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int word = 0; word < BLOCK / 8; word++) {
        std::uint64_t w = load_first_low(p + 8 * word);
        std::uint64_t lead = bytes_equal(w & 0xE0E0E0E0E0E0E0E0u, 0x80) | bytes_equal(w & 0xF0F0F0F0F0F0F0F0u, 0xE0);
        bits |= byte_bits(lead) << (8 * word);
    }
    return bits;
}

}  // namespace

int sift_runs_words(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return sift_runs_by_words<lead_bytes>(state, in, count, out);
}
