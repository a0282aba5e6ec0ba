// What the x86 block ways share: the pairs of a block and the run rules
// worked out on bit masks (pext and pdep move between byte positions and
// pair numbers, so that the rules become a few operations on masks), and
// the walk over the blocks. Each way finds the masks and writes the kept
// bytes with its own vector instructions.
#ifndef RUNSIFT_SIFT_PLAN_H
#define RUNSIFT_SIFT_PLAN_H

#include <cstdint>

#include <immintrin.h>

#include "sift_plain.h"

// Per-byte properties of a block, bit k for byte k.
struct block_masks {
    std::uint64_t lead;   // lead byte
    std::uint64_t kanji;  // 0x88 or above: kanji when it starts a pair
    std::uint64_t kata;   // with the byte after it, katakana or the long-vowel mark
};

// What one block writes, worked out on masks: the bytes that go out, those
// of them that go out as '\n', the bytes after which a '\n' is inserted,
// and what belongs past the block's last byte.
struct block_plan {
    std::uint64_t keep;
    std::uint64_t newline;
    std::uint64_t cuts;
    bool keeps_next;        // the second byte of a kept pair that starts at the last byte
    bool newline_next;      // the second line end of a dropped pair there
    bool newline_after;     // a line end after the block's last pair
};

// The pairs of one block. The run rules are worked out on masks indexed by
// pair number (bit j for the block's j-th pair), gathered from and scattered
// back to byte positions by pext and pdep.
__attribute__((target("bmi,bmi2,popcnt")))
inline block_plan plan_block(run_state* state, const block_masks& m, std::uint64_t starts)
{
    block_plan plan = {0, 0, 0, false, false, false};
    int n = __builtin_popcountll(starts);
    if (n == 0)
        return plan;
    std::uint64_t all = (std::uint64_t{1} << n) - 1;
    std::uint64_t kanji = _pext_u64(m.kanji, starts);
    std::uint64_t kata = _pext_u64(m.kata, starts);
    std::uint64_t kept = kanji | kata;

    // A line end follows pair j when the pair before it was kept and of
    // another class; the pair before pair 0 is the last one of the last block.
    std::uint64_t prev_kanji = (kanji << 1) | (state->prev == CLASS_KANJI ? 1 : 0);
    std::uint64_t prev_kata = (kata << 1) | (state->prev == CLASS_KATAKANA ? 1 : 0);
    std::uint64_t line_end = ((prev_kanji & ~kanji) | (prev_kata & ~kata)) & all;
    // A line end after a dropped pair belongs right after the kept pair before it.
    std::uint64_t after_kept = line_end & kept;
    std::uint64_t after_dropped = line_end & ~kept;

    std::uint64_t top = std::uint64_t{1} << (n - 1);
    state->prev = (kanji & top) ? CLASS_KANJI : (kata & top) ? CLASS_KATAKANA : CLASS_OTHER;

    // A line end takes the place of a byte that is dropped anyway where it
    // can: the first byte of the dropped pair that it follows, or of the
    // dropped pair after the kept pair that it follows (its second byte when
    // both need it). Between two kept pairs it has to be inserted.
    std::uint64_t slot_a = _pdep_u64(after_dropped, starts);
    std::uint64_t slot_b = _pdep_u64((after_kept << 1) & ~kept & all, starts);
    std::uint64_t both = slot_a & slot_b;
    std::uint64_t kept_bytes = _pdep_u64(kept, starts);
    plan.newline = slot_a | slot_b | (both << 1);
    plan.cuts = _pdep_u64(after_kept & (kept >> 1), starts) << 1;
    plan.keep = kept_bytes | (kept_bytes << 1) | plan.newline;
    plan.keeps_next = (kept_bytes >> (BLOCK - 1)) != 0;
    plan.newline_next = (both >> (BLOCK - 1)) != 0;
    plan.newline_after = ((after_kept >> (n - 1)) & 1) != 0;
    return plan;
}

// What belongs past the block's last byte, after its gathered bytes.
inline unsigned char* finish_block(const unsigned char* p, const block_plan& plan, unsigned char* out)
{
    *out = p[BLOCK];
    out += plan.keeps_next;
    *out = '\n';
    out += plan.newline_next;
    *out = '\n';
    out += plan.newline_after;
    return out;
}

// The blocks of the input, each through SIFT_BLOCK, which reports how far
// it took the input: a pair that starts at a block's last byte takes the
// next byte too.
template <unsigned char* (*SIFT_BLOCK)(run_state*, const unsigned char*, int*, unsigned char*)>
int sift_runs_blocks(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    unsigned char* o = out;
    int i = take_pending(state, in, count, &o);
    // A block reads the byte after it: a pair may start at its last byte.
    while (i + BLOCK < count) {
        int taken = BLOCK;
        o = SIFT_BLOCK(state, in + i, &taken, o);
        i += taken;
    }
    o = sift_tail(state, in, i, count, o);
    return static_cast<int>(o - out);
}

#endif
