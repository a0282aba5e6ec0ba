// The Advanced SIMD way, for 64-bit ARM: the lead bytes of a block found 16
// bytes at a time.
#include "runsift/sift_pairs.h"
#include "scan/classes_neon.h"

namespace neon {

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    if (state->mode.whole)
        return walk_blocks<whole_rules, whole_block_by_pairs<lead_bytes>>(state, in, count, out);
    return walk_blocks<sift_rules, sift_block_by_pairs<lead_bytes>>(state, in, count, out);
}

}  // namespace neon
