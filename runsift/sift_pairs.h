// The block of the ways that write a pair at a time, for processors with no
// mask way of their own: the pairs of 64 bytes found at once from their lead
// bytes, which a way finds as it can, then each pair classified by a table
// and written with no branch on the text.
#ifndef RUNSIFT_SIFT_PAIRS_H
#define RUNSIFT_SIFT_PAIRS_H

#include <cstdint>
#include <cstring>

#include "runsift/sift_plan.h"

// The extractor's class of every pair, made from classify_pair_kana_mark
// when the program is built, so that a pair costs one look-up and no branch
// on the text. It is indexed by the pair's two bytes read as one 16-bit
// number in the machine's own order.
struct pair_class_table {
    unsigned char of[256 * 256];
};

constexpr pair_class_table make_pair_classes()
{
    pair_class_table t = {};
    for (int a = 0; a < 256; a++) {
        for (int b = 0; b < 256; b++)
            t.of[pair_index(a, b)] = classify_pair_kana_mark(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
    }
    return t;
}

inline constexpr pair_class_table PAIR_CLASSES = make_pair_classes();

// One block: each pair's bytes are always stored, and kept by moving on past
// them; so is a line end. No pair waits on a guess about the one before it.
// LEAD_BYTES gives the block's lead bytes, and tells whether it holds
// END_MARKER, which leaves it to the byte-at-a-time tail.
template <std::uint64_t (*LEAD_BYTES)(const unsigned char*, bool*)>
inline unsigned char* sift_block_by_pairs(sift_carry* carry, const unsigned char* p, unsigned char* out)
{
    bool ends = false;
    std::uint64_t lead = LEAD_BYTES(p, &ends);
    if (ends)
        return nullptr;
    std::uint64_t starts = pair_starts(lead & ~carry->second_byte);
    carry->second_byte = starts >> (SCAN_BLOCK - 1);
    unsigned prev = carry->kanji ? CLASS_KANJI : carry->kata ? CLASS_KATAKANA : CLASS_OTHER;
    while (starts != 0) {
        int k = __builtin_ctzll(starts);
        starts &= starts - 1;
        std::uint16_t pair;
        std::memcpy(&pair, p + k, 2);
        unsigned cur = PAIR_CLASSES.of[pair];
        std::memcpy(out, &pair, 2);
        out += 2 * static_cast<unsigned>(cur != CLASS_OTHER);  // a kept pair: its two bytes
        out[0] = '\n';
        out += static_cast<unsigned>(prev != CLASS_OTHER) & static_cast<unsigned>(cur != prev);  // a kept run ends
        prev = cur;
    }
    carry->kanji = prev == CLASS_KANJI;
    carry->kata = prev == CLASS_KATAKANA;
    return out;
}

#endif
