// What the x86 block ways share: the pairs of a block and the run rules
// worked out on bit masks of its byte positions, and the walk over the
// blocks. Each way finds the masks and writes the kept bytes and the line
// ends with its own vector instructions.
#ifndef RUNSIFT_SIFT_PLAN_H
#define RUNSIFT_SIFT_PLAN_H

#include <cstdint>

#include "sift_plain.h"

// Per-byte properties of a block, bit k for byte k.
struct block_masks {
    std::uint64_t lead;   // lead byte
    std::uint64_t kanji;  // 0x88 or above: kanji when it starts a pair
    std::uint64_t kata;   // with the byte after it, katakana or the long-vowel mark
};

// What one block hands the next. Every block starts at a fixed place, so
// that no load waits on the work of the block before it; what does cross
// is a few bits: whether the block's first byte is the second byte of a
// pair that started in the last one, and the class of the last pair.
struct block_carry {
    std::uint64_t second_byte;  // 1 or 0
    std::uint64_t kanji;        // 1: the last pair is kanji
    std::uint64_t kata;         // 1: the last pair is katakana
};

inline block_carry carry_from(const run_state* state)
{
    return {0, state->prev == CLASS_KANJI ? 1u : 0u, state->prev == CLASS_KATAKANA ? 1u : 0u};
}

inline void carry_to(run_state* state, const block_carry& carry)
{
    state->prev = carry.kanji ? CLASS_KANJI : carry.kata ? CLASS_KATAKANA : CLASS_OTHER;
}

// The run rules of one block, worked out on masks of byte positions: the
// bytes where pairs start, the starts of the kept pairs (kanji and
// katakana), and the starts of the pairs that a line end follows.
struct block_runs {
    std::uint64_t kept;
    std::uint64_t line_end;
    bool keeps_next;     // a kept pair starts at the last byte: its second byte is the next block's first
    bool line_end_last;  // ... and a line end follows it
};

inline block_runs find_runs(block_carry* carry, const block_masks& m)
{
    std::uint64_t starts = pair_starts(m.lead & ~carry->second_byte);
    carry->second_byte = starts >> (BLOCK - 1);
    std::uint64_t kanji = m.kanji & starts;
    std::uint64_t kata = m.kata & starts;
    std::uint64_t after_kanji = after_kind(starts, kanji, &carry->kanji);
    std::uint64_t after_kata = after_kind(starts, kata, &carry->kata);
    block_runs runs;
    runs.kept = kanji | kata;
    // A line end follows a pair whose class differs from that of a kept pair before it.
    runs.line_end = (after_kanji & ~kanji) | (after_kata & ~kata);
    runs.keeps_next = (runs.kept >> (BLOCK - 1)) != 0;
    runs.line_end_last = ((runs.kept & runs.line_end) >> (BLOCK - 1)) != 0;
    return runs;
}

// What belongs past the block's last byte, after its bytes: the second
// byte of a kept pair that starts at the last byte, and a line end after it.
inline unsigned char* finish_block(const unsigned char* p, const block_runs& runs, unsigned char* out)
{
    *out = p[BLOCK];
    out += runs.keeps_next;
    *out = '\n';
    out += runs.line_end_last;
    return out;
}

// The blocks of the input, each through SIFT_BLOCK, 64 bytes after the one
// before; a pair that starts at a block's last byte takes the first byte of
// the next, which that block then skips. Always inlined into the way's own
// entry, which has the way's instructions, so that SIFT_BLOCK is inlined
// into the loop in turn.
template <unsigned char* (*SIFT_BLOCK)(block_carry*, const unsigned char*, unsigned char*)>
__attribute__((always_inline)) inline int sift_runs_blocks(run_state* state, const unsigned char* in, int count,
                                                           unsigned char* out)
{
    unsigned char* o = out;
    int i = take_pending(state, in, count, &o);
    block_carry carry = carry_from(state);
    // A block reads the byte after it: a pair may start at its last byte.
    for (; i + BLOCK < count; i += BLOCK)
        o = SIFT_BLOCK(&carry, in + i, o);
    carry_to(state, carry);
    o = sift_tail(state, in, i + static_cast<int>(carry.second_byte), count, o);
    return static_cast<int>(o - out);
}

#endif
