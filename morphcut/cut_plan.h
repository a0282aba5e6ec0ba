// What the block ways share: the splitter's rules for the block walk, and
// worked out on bit masks of a block's byte positions. Each way finds the
// masks and writes the morphemes with its own instructions.
#ifndef MORPHCUT_CUT_PLAN_H
#define MORPHCUT_CUT_PLAN_H

#include <cstdint>

#include "morphcut/cut_plain.h"
#include "scan/block_walk.h"

// What a block hands the next: whether byte 0 is the second byte of the
// last pair, and the kind of the line's last pair so far, as one bit each
// (a mark is of the other kind too, and also a mark).
struct cut_carry {
    std::uint64_t second_byte = 0;
    std::uint64_t kanji = 0, kata = 0, other = 0, mark = 0;
    std::uint64_t plain = 0;      // the line has no byte of 0x80 or above yet
    std::uint64_t marked = 0;     // a line's first such byte leads UTF-8
    std::uint64_t lines = 0;      // line ends
    bool stop_at_marked = false;  // a block that would mark a line is not cut
};

// The splitter's rules, for the block walk.
struct cut_rules {
    using state = cutter;
    using carry = cut_carry;
    static constexpr bool STOPS = true;  // before a marked line, when the cutter asks

    // A lead byte pending from the piece before pairs with this piece's
    // first byte, or with the zero when that is a line end. Returns where
    // the piece goes on: past that byte, or at the line end, which is still
    // to be cut.
    static int take_pending(cutter* c, const unsigned char* in, int count, unsigned char** out)
    {
        c->stopped_at = -1;
        if (!c->lead_pending || count == 0)
            return 0;
        c->lead_pending = false;
        *out = cut_pair(c, c->lead, in[0] == '\n' ? 0 : in[0], *out);
        return in[0] == '\n' ? 0 : 1;
    }

    static cut_carry carry_from(const cutter& c)
    {
        std::uint64_t open = c.line.line_open;
        std::uint64_t mark = open & c.line.after_mark;
        std::uint64_t plain = open & (c.line.after_mark ^ 1u);
        cut_carry carry;
        carry.kanji = plain & (c.line.last_class == CLASS_KANJI);
        carry.kata = plain & (c.line.last_class == CLASS_KATAKANA);
        carry.other = (plain & (c.line.last_class == CLASS_OTHER)) | mark;
        carry.mark = mark;
        carry.plain = c.line_plain;
        carry.stop_at_marked = c.stop_at_marked;
        return carry;
    }

    static void carry_to(cutter* c, const cut_carry& carry)
    {
        c->line.line_open = static_cast<unsigned>(carry.kanji | carry.kata | carry.other);
        c->line.after_mark = static_cast<unsigned>(carry.mark);
        c->line.last_class = carry.kanji ? CLASS_KANJI : carry.kata ? CLASS_KATAKANA : CLASS_OTHER;
        c->line_plain = static_cast<unsigned>(carry.plain);
        c->marked |= static_cast<unsigned>(carry.marked != 0);
        c->lines += static_cast<long long>(carry.lines);
    }

    static unsigned char* tail(cutter* c, const unsigned char* in, int from, int count, unsigned char* out)
    {
        return cut_tail(c, in, from, count, out);
    }
};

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
// Gives false, the carry as it was, for a block that marks a line when the
// cut stops there.
inline bool plan_block(cut_carry* carry, const morpheme_masks& m, const unsigned char* p, block_cuts* planned)
{
    std::uint64_t plain = carry->plain;
    const std::uint64_t marked = lines_led_by_utf8(m.high, m.line_end, m.utf8_lead, &plain);
    if (marked != 0 && carry->stop_at_marked)
        return false;
    carry->plain = plain;
    carry->marked |= marked;
    const unsigned char next = p[SCAN_BLOCK];
    block_cuts& cuts = *planned;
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
    carry->lines += static_cast<std::uint64_t>(count_bits(m.line_end));
    return true;
}

#endif
