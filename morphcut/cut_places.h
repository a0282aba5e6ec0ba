// What the x86 vector ways share: each byte of a block is given two places
// in the output, a first and a second, and the places in use are packed in
// order. Where a pair starts, the first place is the line end before it and
// the second its first byte; at its second byte, the first place is that
// byte (the zero, for a line end) and the second the line end after it, of
// a mark or of the line the byte ends; at a line end of its own, the second
// place is the line end that closes its line. So every first place is the
// byte itself, or a line end where a pair starts, or the zero where the byte
// is a line end; every second place is the byte where a pair starts, else a
// line end. Only a line end of one byte fits a place.
#ifndef MORPHCUT_CUT_PLACES_H
#define MORPHCUT_CUT_PLACES_H

#include "morphcut/cut_plan.h"

// A place holds one byte: where the host's line end is two (CR LF, on
// Windows), the ways that give each byte two places are not taken.
constexpr bool CUT_PLACES_HOLD_A_LINE_END = CORPUS_LINE_END_SIZE == 1;

// The places in use, bit k for byte k.
struct block_places {
    std::uint64_t first;
    std::uint64_t second;
};

// The second bytes of the pairs that start in the block lie in it, except
// that of a pair at the last byte, which finish_places writes.
inline block_places plan_places(const block_cuts& cuts)
{
    std::uint64_t seconds = cuts.starts << 1;
    block_places places;
    places.first = (cuts.starts & cuts.before) | seconds;
    places.second = cuts.starts | (seconds & (cuts.marks << 1)) | (cuts.line_end & cuts.closes);
    return places;
}

// What belongs past the block's last byte: the second byte of a pair that
// starts there (the zero, before a line end) and the line end after a mark.
inline unsigned char* finish_places(const unsigned char* p, const block_cuts& cuts, unsigned char* out)
{
    unsigned char next = p[SCAN_BLOCK];
    *out = next == '\n' ? 0 : next;
    out += cuts.starts >> (SCAN_BLOCK - 1);
    *out = '\n';
    out += cuts.marks >> (SCAN_BLOCK - 1);
    return out;
}

#endif
