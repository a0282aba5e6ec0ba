// The portable way: the lead bytes of a block found eight bytes at a time
// in 64-bit words, the same way on machines of either byte order.
#include "runsift/sift_pairs.h"
#include "scan/classes_words.h"

namespace words {

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    if (state->mode.whole)
        return walk_blocks<whole_rules, whole_block_by_pairs<lead_bytes>>(state, in, count, out);
    return walk_blocks<sift_rules, sift_block_by_pairs<lead_bytes>>(state, in, count, out);
}

}  // namespace words
