// The block of 64-bit words, for processors without a block way of their
// own: the pairs of 64 bytes found at once from their lead bytes, which a
// way finds as it can, then each pair classified by a table and written
// with no branch on the text.
#ifndef RUNSIFT_SIFT_WORDS_H
#define RUNSIFT_SIFT_WORDS_H

#include <cstdint>
#include <cstring>

#include "sift_plain.h"

// The class of every pair, as flags: kanji 1, katakana 2, other 0; made
// from classify_pair_kana_mark when the program is built, so that a pair
// costs one look-up and no branch on the text. It is indexed by the pair's
// two bytes read as one 16-bit number in the machine's own order.
struct pair_flags_table {
    unsigned char flags[256 * 256];
};

constexpr pair_flags_table make_pair_flags()
{
    pair_flags_table t = {};
    for (int a = 0; a < 256; a++) {
        for (int b = 0; b < 256; b++) {
            char_class c = classify_pair_kana_mark(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
            t.flags[pair_index(a, b)] = c == CLASS_KANJI ? 1 : c == CLASS_KATAKANA ? 2 : 0;
        }
    }
    return t;
}

inline constexpr pair_flags_table PAIR_FLAGS = make_pair_flags();

// The portable block path: the pairs of 64 bytes found at once from their
// lead bytes, then each pair classified and written with no branch that
// depends on the text, so that no pair waits on a guess about the one
// before it: its bytes are always stored and kept by moving on past them,
// and so is a line end.
inline unsigned char* sift_block_words(run_state* state, const unsigned char* p, std::uint64_t starts, unsigned char* out)
{
    unsigned prev = state->prev == CLASS_KANJI ? 1u : state->prev == CLASS_KATAKANA ? 2u : 0u;
    while (starts != 0) {
        int k = __builtin_ctzll(starts);
        starts &= starts - 1;
        std::uint16_t pair;
        std::memcpy(&pair, p + k, 2);
        unsigned cur = PAIR_FLAGS.flags[pair];
        std::memcpy(out, &pair, 2);
        out += (cur + 1) & 2u;            // a kept pair: its two bytes
        out[0] = '\n';
        out += ((prev & ~cur) + 1) >> 1;  // a kept run ends
        prev = cur;
    }
    state->prev = prev == 1u ? CLASS_KANJI : prev == 2u ? CLASS_KATAKANA : CLASS_OTHER;
    return out;
}

// The blocks of the input through sift_block_words, their lead bytes found
// by LEAD_BYTES.
template <std::uint64_t (*LEAD_BYTES)(const unsigned char*)>
int sift_runs_by_words(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    unsigned char* o = out;
    int i = take_pending(state, in, count, &o);
    // A block reads the byte after it: a pair may start at its last byte.
    while (i + BLOCK < count) {
        std::uint64_t starts = pair_starts(LEAD_BYTES(in + i));
        o = sift_block_words(state, in + i, starts, o);
        i += BLOCK + static_cast<int>(starts >> (BLOCK - 1));
    }
    o = sift_tail(state, in, i, count, o);
    return static_cast<int>(o - out);
}

#endif
