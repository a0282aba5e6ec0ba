// The block ways that write a pair at a time: for each place where a pair
// starts or a line ends, in order, its bytes and line ends, with no branch
// on their classes. Any line end, of any length, goes this way.
#ifndef MORPHCUT_CUT_STOPS_H
#define MORPHCUT_CUT_STOPS_H

#include "cut_plan.h"

template <splitter_masks (*FIND_MASKS)(const unsigned char*)>
inline unsigned char* cut_block_by_stops(cut_carry* carry, const unsigned char* p, unsigned char* out)
{
    splitter_masks m = FIND_MASKS(p);
    block_cuts cuts = plan_block(carry, m, p);
    // A pair whose second byte would be a line end takes the zero instead.
    std::uint64_t before_line_end = (m.line_end >> 1) | (static_cast<std::uint64_t>(p[SCAN_BLOCK] == '\n') << 63);
    for (std::uint64_t e = cuts.starts | cuts.line_end; e != 0; e &= e - 1) {
        int k = __builtin_ctzll(e);
        if ((cuts.line_end >> k) & 1) {
            out = put_line_end_if(out, static_cast<unsigned>((cuts.closes >> k) & 1));
            continue;
        }
        out = put_line_end_if(out, static_cast<unsigned>((cuts.before >> k) & 1));
        out[0] = p[k];
        out[1] = ((before_line_end >> k) & 1) ? 0 : p[k + 1];
        out = put_line_end_if(out + 2, static_cast<unsigned>((cuts.marks >> k) & 1));
    }
    return out;
}

#endif
