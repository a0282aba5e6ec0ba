// What every way of sifting shares for the block walk: the run rules, and
// the same worked out on bit masks of a block's byte positions for the ways
// that find the block's classes as masks. Each of those finds the masks and
// writes the kept bytes and the line ends with its own instructions.
#ifndef RUNSIFT_SIFT_PLAN_H
#define RUNSIFT_SIFT_PLAN_H

#include <cstdint>

#include "runsift/sift_plain.h"
#include "scan/block_walk.h"

// What one block hands the next: whether the block's first byte is the
// second byte of a pair that started in the last one, and the class of the
// last pair, a bit for each kept class.
struct sift_carry {
    std::uint64_t second_byte = 0;  // 1 or 0
    std::uint64_t kanji = 0;        // 1: the last pair is kanji
    std::uint64_t kata = 0;         // 1: the last pair is katakana
};

struct block_runs;

// The run rules, for the block walk.
struct sift_rules {
    using state = run_state;
    using carry = sift_carry;
    static constexpr bool STOPS = true;  // at END_MARKER

    // A lead byte pending from the piece before pairs with this piece's
    // first byte, whatever it is: END_MARKER too, which ends the input then.
    static int take_pending(run_state* state, const unsigned char* in, int count, unsigned char** out)
    {
        state->ended_at = -1;
        if (!state->lead_pending || count == 0)
            return 0;
        state->lead_pending = false;
        *out = emit_pair(state, state->lead, in[0], *out);
        if (in[0] == END_MARKER) {
            state->ended_at = 0;
            return count;  // nothing after it
        }
        return 1;
    }

    static sift_carry carry_from(const run_state& state)
    {
        sift_carry carry;
        carry.kanji = state.prev == CLASS_KANJI ? 1u : 0u;
        carry.kata = state.prev == CLASS_KATAKANA ? 1u : 0u;
        return carry;
    }

    static void carry_to(run_state* state, const sift_carry& carry)
    {
        state->prev = carry.kanji ? CLASS_KANJI : carry.kata ? CLASS_KATAKANA : CLASS_OTHER;
    }

    // The rest; a block that stopped on END_MARKER as the second byte of a
    // pair that began in the block before has ended the input already.
    static unsigned char* tail(run_state* state, const unsigned char* in, int from, int count, unsigned char* out)
    {
        if (from > 0 && from <= count && in[from - 1] == END_MARKER) {
            state->ended_at = from - 1;
            return out;
        }
        return sift_tail(state, in, from, count, out);
    }

    static block_runs find(sift_carry* carry, const run_masks& m);
};

// The run rules of one block, worked out on masks of byte positions: the
// bytes where pairs start, the starts of the kept pairs (kanji and
// katakana), and the starts of the pairs that a line end follows.
struct block_runs {
    std::uint64_t kept = 0;
    std::uint64_t line_end = 0;
    bool keeps_next = false;       // a kept pair starts at the last byte: its second byte is the next block's first
    bool line_end_last = false;    // ... and a line end follows it
    bool line_end_first = false;   // a line end goes before all of it (whole runs: one ended in the block before)
};

inline block_runs find_runs(sift_carry* carry, const run_masks& m)
{
    std::uint64_t starts = pair_starts(m.lead & ~carry->second_byte);
    carry->second_byte = starts >> (SCAN_BLOCK - 1);
    std::uint64_t kanji = m.kanji & starts;
    std::uint64_t kata = m.kata & starts;
    std::uint64_t after_kanji = after_kind(starts, kanji, &carry->kanji);
    std::uint64_t after_kata = after_kind(starts, kata, &carry->kata);
    block_runs runs;
    runs.kept = kanji | kata;
    // A line end follows a pair whose class differs from that of a kept pair before it.
    runs.line_end = (after_kanji & ~kanji) | (after_kata & ~kata);
    runs.keeps_next = (runs.kept >> (SCAN_BLOCK - 1)) != 0;
    runs.line_end_last = ((runs.kept & runs.line_end) >> (SCAN_BLOCK - 1)) != 0;
    return runs;
}

// What one block of whole runs hands the next: whether its first byte is
// the second byte of a pair that started in the last one, and where the
// character after a kept pair that ended the last one starts, if one did
// (bit 0 or bit 1, a bit for each class); and which classes are kept.
struct whole_carry {
    std::uint64_t second_byte = 0;
    std::uint64_t after_kanji = 0;
    std::uint64_t after_kata = 0;
    std::uint64_t keep_kanji = ~std::uint64_t{0};  // all ones where the mode keeps the class, else 0
    std::uint64_t keep_kata = ~std::uint64_t{0};
};

// Whole runs on masks: every byte that is no pair's second byte starts a
// character, so the character after a kept pair starts two bytes on, and a
// line end goes before it when it is not of the pair's class. Those line
// ends that follow a pair of the block are put as the filter's own runs
// put theirs, after the pair; one before the block's first character, after
// a pair of the block before, goes first.
inline block_runs find_whole_runs(whole_carry* carry, const run_masks& m)
{
    std::uint64_t starts = pair_starts(m.lead & ~carry->second_byte);
    carry->second_byte = starts >> (SCAN_BLOCK - 1);
    std::uint64_t kanji = (m.kanji | m.kanji_mark | m.counter) & starts & carry->keep_kanji;
    std::uint64_t kata = m.kata & ~m.counter & starts & carry->keep_kata;
    std::uint64_t after_kanji = (kanji << 2) | carry->after_kanji;
    std::uint64_t after_kata = (kata << 2) | carry->after_kata;
    carry->after_kanji = kanji >> (SCAN_BLOCK - 2);
    carry->after_kata = kata >> (SCAN_BLOCK - 2);
    std::uint64_t line_before = (after_kanji & ~kanji) | (after_kata & ~kata);
    block_runs runs;
    runs.kept = kanji | kata;
    runs.line_end = line_before >> 2;
    runs.keeps_next = (runs.kept >> (SCAN_BLOCK - 1)) != 0;
    runs.line_end_first = (line_before & 3) != 0;
    return runs;
}

// The line end that goes before a block's output, if any.
inline unsigned char* begin_block(unsigned char* out, const block_runs& runs)
{
    *out = '\n';
    return out + runs.line_end_first;
}

// The rules of whole runs, for the block walk: the plain rules' own, and
// the carry above.
struct whole_rules {
    using state = run_state;
    using carry = whole_carry;
    static constexpr bool STOPS = true;

    static int take_pending(run_state* state, const unsigned char* in, int count, unsigned char** out)
    {
        return sift_rules::take_pending(state, in, count, out);
    }

    // The blocks start at a character: the one after a kept pair is at bit 0.
    static whole_carry carry_from(const run_state& state)
    {
        whole_carry carry;
        carry.after_kanji = state.prev == CLASS_KANJI ? 1u : 0u;
        carry.after_kata = state.prev == CLASS_KATAKANA ? 1u : 0u;
        carry.keep_kanji = state.mode.kanji ? ~std::uint64_t{0} : 0;
        carry.keep_kata = state.mode.katakana ? ~std::uint64_t{0} : 0;
        return carry;
    }

    static void carry_to(run_state* state, const whole_carry& carry)
    {
        state->prev = carry.after_kanji ? CLASS_KANJI : carry.after_kata ? CLASS_KATAKANA : CLASS_OTHER;
    }

    static unsigned char* tail(run_state* state, const unsigned char* in, int from, int count, unsigned char* out)
    {
        return sift_rules::tail(state, in, from, count, out);
    }

    static block_runs find(whole_carry* carry, const run_masks& m)
    {
        return find_whole_runs(carry, m);
    }
};

inline block_runs sift_rules::find(sift_carry* carry, const run_masks& m)
{
    return find_runs(carry, m);
}

// Where the block's line ends go. A line end takes the place of a byte that
// is dropped anyway where it can: the first byte of the dropped pair that
// it follows; after a kept pair, the byte after that pair (a single byte, or
// the first byte of a dropped pair, whose second byte then takes that
// pair's own line end). Only between two kept pairs must it be inserted.
struct gather_plan {
    std::uint64_t keep;     // bytes that go out, those of `newline` as '\n'
    std::uint64_t newline;
    std::uint64_t cuts;     // bytes after which a '\n' is inserted
    int line_ends_after;    // line ends that fall past the block's last byte
};

inline gather_plan plan_gather(const block_runs& runs)
{
    const std::uint64_t kept_bytes = runs.kept | (runs.kept << 1);
    const std::uint64_t in_place = runs.line_end & ~runs.kept;
    const std::uint64_t after_kept = runs.line_end & runs.kept & ~(std::uint64_t{1} << (SCAN_BLOCK - 1));
    const std::uint64_t moved = after_kept << 2;  // the byte after the pair
    gather_plan plan;
    plan.newline = in_place | (moved & ~kept_bytes & ~in_place) | ((moved & in_place) << 1);
    plan.cuts = (moved & kept_bytes) >> 1;
    plan.keep = kept_bytes | plan.newline;
    plan.line_ends_after = static_cast<int>((after_kept >> (SCAN_BLOCK - 2)) & 1) +
                           static_cast<int>((moved & in_place) >> (SCAN_BLOCK - 1));
    return plan;
}

// What belongs past the block's last byte, after its bytes: the second
// byte of a kept pair that starts at the last byte, and a line end after it.
inline unsigned char* finish_block(const unsigned char* p, const block_runs& runs, unsigned char* out)
{
    *out = p[SCAN_BLOCK];
    out += runs.keeps_next;
    *out = '\n';
    out += runs.line_end_last;
    return out;
}

#endif
