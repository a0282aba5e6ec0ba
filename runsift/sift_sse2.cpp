// The baseline of x86-64, SSE2, which every such processor has: the block's
// classes from 16-byte compares, and the kept pairs and line ends written
// one by one, with no branch on the text.
#include <cstring>

#include "runsift/sift_plan.h"
#include "scan/classes_sse2.h"

namespace sse2 {

namespace {

// Every pair that is kept or that a line end follows, in order: its bytes
// are always stored and kept by moving on past them; so is the line end.
// A pair at the last byte takes the next block's first.
template <class Rules>
inline unsigned char* sift_block(typename Rules::carry* carry, const unsigned char* p, unsigned char* out)
{
    run_masks m = find_run_masks(p);
    if (m.end != 0)
        return nullptr;
    block_runs runs = Rules::find(carry, m);
    out = begin_block(out, runs);
    for (std::uint64_t e = runs.kept | runs.line_end; e != 0; e &= e - 1) {
        int k = __builtin_ctzll(e);
        std::memcpy(out, p + k, 2);
        out += 2 * ((runs.kept >> k) & 1);
        *out = '\n';
        out += (runs.line_end >> k) & 1;
    }
    return out;
}

}  // namespace

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    if (state->mode.whole)
        return walk_blocks<whole_rules, sift_block<whole_rules>>(state, in, count, out);
    return walk_blocks<sift_rules, sift_block<sift_rules>>(state, in, count, out);
}

}  // namespace sse2
