// The block ways that write a pair at a time: for each place where a pair
// starts or a line ends, in order, its bytes and line ends, with no branch
// on their classes. Any line end, of any length, goes this way.
#ifndef MORPHCUT_CUT_STOPS_H
#define MORPHCUT_CUT_STOPS_H

#include <cstring>

#include "morphcut/cut_plan.h"

// A pair and its line ends, given by `ends`: 1 for one before it, plus 2
// for one after it. Every store is made and only what is kept is moved
// past; where the pair goes, and how far the output moves on, are looked
// up, so that the output moves on by one sum.
constexpr unsigned char PAIR_AT[4] = {0, CORPUS_LINE_END_SIZE, 0, CORPUS_LINE_END_SIZE};
constexpr unsigned char PAIR_STEP[4] = {2, 2 + CORPUS_LINE_END_SIZE, 2 + CORPUS_LINE_END_SIZE,
                                        2 + 2 * CORPUS_LINE_END_SIZE};

inline unsigned char* put_pair(unsigned char* out, const unsigned char* pair, unsigned ends)
{
    unsigned char* at = out + PAIR_AT[ends];
    std::memcpy(out, CORPUS_LINE_END, CORPUS_LINE_END_SIZE);
    std::memcpy(at, pair, 2);
    std::memcpy(at + 2, CORPUS_LINE_END, CORPUS_LINE_END_SIZE);
    return out + PAIR_STEP[ends];
}

// The pairs of a block in order, with its line ends among them. The line
// ends, a pair whose second byte is a line end (which then takes the zero
// instead) and a pair that starts at the last byte are few: they split the
// block, and the pairs between them go through a loop of their own that
// asks nothing about them and reads both line ends of a pair at once.
template <morpheme_masks (*FIND_MASKS)(const unsigned char*)>
inline unsigned char* cut_block_by_stops(cut_carry* carry, const unsigned char* p, unsigned char* out)
{
    morpheme_masks m = FIND_MASKS(p);
    block_cuts cuts;
    if (!plan_block(carry, m, p, &cuts))
        return nullptr;
    const std::uint64_t last = std::uint64_t{1} << (SCAN_BLOCK - 1);
    std::uint64_t before_line_end = (m.line_end >> 1) | (p[SCAN_BLOCK] == '\n' ? last : 0);
    std::uint64_t apart = cuts.starts & (before_line_end | last);
    std::uint64_t pairs = cuts.starts & ~apart;
    // Bit k: a line end before the pair at k; bit k + 1, at the pair's
    // second byte, which no pair starts at: a line end after it.
    std::uint64_t ends = cuts.before | cuts.marks << 1;
    for (std::uint64_t rare = cuts.line_end | apart;; rare &= rare - 1) {
        std::uint64_t below = (rare & (0 - rare)) - 1;  // every bit when rare is 0
        for (std::uint64_t e = pairs & below; e != 0; e &= e - 1) {
            int k = __builtin_ctzll(e);
            out = put_pair(out, p + k, static_cast<unsigned>((ends >> k) & 3));
        }
        if (rare == 0)
            return out;
        pairs &= ~below;
        int k = __builtin_ctzll(rare);
        if ((cuts.line_end >> k) & 1) {
            out = put_line_end_if(out, static_cast<unsigned>((cuts.closes >> k) & 1));
            continue;
        }
        const unsigned char pair[2] = {p[k], static_cast<unsigned char>((before_line_end >> k) & 1 ? 0 : p[k + 1])};
        out = put_pair(out, pair, static_cast<unsigned>((cuts.before >> k) & 1) |
                                      static_cast<unsigned>((cuts.marks >> k) & 1) << 1);
    }
}

#endif
