// What the block ways share: the splitter's rules worked out on bit masks of
// a block's byte positions, and the walk over the blocks. Each way finds
// the masks and writes the morphemes with its own instructions.
#ifndef MORPHCUT_CUT_PLAN_H
#define MORPHCUT_CUT_PLAN_H

#include <cstdint>

#include "cut_plain.h"
#include "sjis_blocks.h"

// What a block hands the next: the kind of the line's last pair so far, as
// one bit each (a mark is of the other kind too, and also a mark), and
// whether byte 0 is the second byte of the last pair.
struct block_carry {
    std::uint64_t kanji, kata, other, mark;
    std::uint64_t second_byte;
};

inline block_carry carry_from(const cutter* c)
{
    std::uint64_t open = c->line_open;
    std::uint64_t mark = open & c->after_mark;
    std::uint64_t plain = open & (c->after_mark ^ 1u);
    return {plain & (c->last_class == CLASS_KANJI), plain & (c->last_class == CLASS_KATAKANA),
            (plain & (c->last_class == CLASS_OTHER)) | mark, mark, 0};
}

inline void carry_to(cutter* c, const block_carry& carry)
{
    c->line_open = static_cast<unsigned>(carry.kanji | carry.kata | carry.other);
    c->after_mark = static_cast<unsigned>(carry.mark);
    c->last_class = carry.kanji ? CLASS_KANJI : carry.kata ? CLASS_KATAKANA : CLASS_OTHER;
}

// The cuts of one block, bit k for byte k.
struct block_cuts {
    std::uint64_t starts;    // bytes where pairs start
    std::uint64_t before;    // pairs with a line end before them
    std::uint64_t marks;     // pairs with a line end after them
    std::uint64_t line_end;  // every '\n'
    std::uint64_t closes;    // the line ends that close a line
};

// The cuts of the block whose masks are m, given the byte after it: the
// classes of all its pairs at once, and no pair waits for the one before it.
// A pair that starts at the last byte takes the next byte as its second,
// and the next block skips that byte; unless it is a line end, whose place
// the pair's second byte takes as the zero, and which still ends its line.
inline block_cuts plan_block(block_carry* carry, const splitter_masks& m, unsigned char next)
{
    block_cuts cuts;
    cuts.starts = pair_starts(m.lead & ~carry->second_byte);
    carry->second_byte = (cuts.starts >> (SCAN_BLOCK - 1)) & (next != '\n');
    std::uint64_t kanji = m.kanji & cuts.starts;
    std::uint64_t kata = m.katakana & cuts.starts;
    cuts.marks = m.mark & cuts.starts;
    // The marks are of the other kind, as their class is: whether a mark's
    // class differs from its neighbour's never counts, for a mark has a line
    // end before it and after it anyway.
    std::uint64_t other = cuts.starts & ~kanji & ~kata;
    // A line end stops every chain: its line's pairs have no pair before them.
    std::uint64_t stops = cuts.starts | m.line_end;
    std::uint64_t after_kanji = after_kind(stops, kanji, &carry->kanji);
    std::uint64_t after_kata = after_kind(stops, kata, &carry->kata);
    std::uint64_t after_other = after_kind(stops, other, &carry->other);
    std::uint64_t after_mark = after_kind(stops, cuts.marks, &carry->mark);
    std::uint64_t after_any = after_kanji | after_kata | after_other;
    std::uint64_t changed = (after_kanji & ~kanji) | (after_kata & ~kata) | (after_other & ~other);
    cuts.before = cuts.marks | (cuts.starts & changed & ~after_mark);
    cuts.line_end = m.line_end;
    cuts.closes = m.line_end & after_any & ~after_mark;
    return cuts;
}

// The blocks of in[0, count), each through CUT_BLOCK, 64 bytes after the
// one before, and the plain rules for what they leave. A block reads the
// byte after it, so the last one ends before the last byte. Always inlined
// into the way's own entry, which has the way's instructions, so that
// CUT_BLOCK is inlined into the loop in turn.
template <unsigned char* (*CUT_BLOCK)(block_carry*, const unsigned char*, unsigned char*)>
__attribute__((always_inline)) inline int cut_blocks(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    unsigned char* o = out;
    int i = take_pending(c, in, count, &o);
    block_carry carry = carry_from(c);
    for (; i + SCAN_BLOCK < count; i += SCAN_BLOCK)
        o = CUT_BLOCK(&carry, in + i, o);
    carry_to(c, carry);
    o = cut_tail(c, in, i + static_cast<int>(carry.second_byte), count, o);
    return static_cast<int>(o - out);
}

#endif
