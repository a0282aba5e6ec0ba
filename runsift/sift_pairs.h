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

// The same for whole runs, from classify_pair_whole, with the classes as
// bits (RUN_KANJI, RUN_KATAKANA, 0 for a pair that is not kept), so that
// the walk below finds a run's end with bit operations alone: a table for
// each choice of the classes kept.
enum : unsigned char { RUN_KANJI = 1, RUN_KATAKANA = 2 };

constexpr pair_class_table make_whole_classes(bool keep_kanji, bool keep_kata)
{
    pair_class_table t = {};
    for (int a = 0; a < 256; a++) {
        for (int b = 0; b < 256; b++) {
            unsigned char c = classify_pair_whole(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
            t.of[pair_index(a, b)] = c == CLASS_KANJI && keep_kanji  ? RUN_KANJI
                                     : c == CLASS_KATAKANA && keep_kata ? RUN_KATAKANA
                                                                        : 0;
        }
    }
    return t;
}

inline constexpr pair_class_table WHOLE_CLASSES = make_whole_classes(true, true);
inline constexpr pair_class_table KANJI_CLASSES = make_whole_classes(true, false);
inline constexpr pair_class_table KATAKANA_CLASSES = make_whole_classes(false, true);

inline const unsigned char* kept_classes(const whole_carry& carry)
{
    if (carry.keep_kanji == 0)
        return KATAKANA_CLASSES.of;
    return carry.keep_kata != 0 ? WHOLE_CLASSES.of : KANJI_CLASSES.of;
}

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

// One block of whole runs, a pair at a time in the same way: a line end
// goes before a character that ends a run, a pair of another class or a
// single byte, which shows as a gap between one pair and the next. With the
// classes as bits, a line end goes before a pair when the class before it
// is kept and the pair's class differs from it or a gap comes between:
// ((class ^ before) | gap) & before, with a gap as both bits.
template <std::uint64_t (*LEAD_BYTES)(const unsigned char*, bool*)>
inline unsigned char* whole_block_by_pairs(whole_carry* carry, const unsigned char* p, unsigned char* out)
{
    bool ends = false;
    std::uint64_t lead = LEAD_BYTES(p, &ends);
    if (ends)
        return nullptr;
    std::uint64_t starts = pair_starts(lead & ~carry->second_byte);
    carry->second_byte = starts >> (SCAN_BLOCK - 1);
    const unsigned char* class_of = kept_classes(*carry);
    unsigned before = carry->after_kanji != 0 ? unsigned{RUN_KANJI} : carry->after_kata != 0 ? unsigned{RUN_KATAKANA} : 0u;
    const int first_at = (carry->after_kanji | carry->after_kata) == 2 ? 1 : 0;  // where the character after it starts
    // A pair right after another pair, or where the block's first character
    // starts, has no gap before it.
    const std::uint64_t gaps = starts & ~((starts << 2) | (std::uint64_t{1} << first_at));
    const int next_at = starts != 0 ? (SCAN_BLOCK - 1 - __builtin_clzll(starts)) + 2 : first_at;
    for (std::uint64_t left = starts; left != 0; left &= left - 1) {
        int k = __builtin_ctzll(left);
        std::uint16_t pair;
        std::memcpy(&pair, p + k, 2);
        unsigned cur = class_of[pair];
        unsigned gap = static_cast<unsigned>(gaps >> k) & 1u;
        unsigned run_ends = static_cast<unsigned>((((cur ^ before) | (gap * 3)) & before) != 0);
        out[0] = '\n';
        std::memcpy(out + run_ends, &pair, 2);
        out += run_ends + ((cur + 1) & 2);  // a kept pair, of either class: its two bytes
        before = cur;
    }
    // Single bytes after the last pair end its run; no branch, for that is
    // as the text falls.
    unsigned tail_ends = static_cast<unsigned>(next_at < SCAN_BLOCK) & static_cast<unsigned>(before != 0);
    *out = '\n';
    out += tail_ends;
    before = tail_ends != 0 ? 0u : before;
    const std::uint64_t after = next_at == SCAN_BLOCK + 1 ? 2 : 1;
    carry->after_kanji = before == RUN_KANJI ? after : 0;
    carry->after_kata = before == RUN_KATAKANA ? after : 0;
    return out;
}

#endif
