// The classes of a block in 64-bit words, eight bytes at a time, the same
// way on machines of either byte order: the splitter's masks.
#ifndef SCAN_CLASSES_WORDS_H
#define SCAN_CLASSES_WORDS_H

#include "sjis_blocks.h"
#include "sjis_scan.h"

namespace classes_words_detail {

// The high bit of each byte of w from lo to hi, both in the same half
// (below 0x80, or from it on). Each byte's low seven bits plus (0x80 - lo)
// carry into its high bit from lo on, and never into the next byte.
inline std::uint64_t bytes_within_half(std::uint64_t w, unsigned lo, unsigned hi)
{
    std::uint64_t x = w & ~BYTE_HIGHS;
    std::uint64_t at_least = (x + (0x80 - (lo & 0x7F)) * BYTE_ONES) & BYTE_HIGHS;
    std::uint64_t above = (x + (0x7F - (hi & 0x7F)) * BYTE_ONES) & BYTE_HIGHS;
    std::uint64_t in_half = (lo & 0x80) ? w & BYTE_HIGHS : ~w & BYTE_HIGHS;
    return at_least & ~above & in_half;
}

inline std::uint64_t bytes_within(std::uint64_t w, unsigned lo, unsigned hi)
{
    if (lo < 0x80 && hi >= 0x80)
        return bytes_within_half(w, lo, 0x7F) | bytes_within_half(w, 0x80, hi);
    return bytes_within_half(w, lo, hi);
}

}  // namespace classes_words_detail

inline splitter_masks find_splitter_masks_words(const unsigned char* p)
{
    using classes_words_detail::bytes_within;
    splitter_masks m = {lead_bytes(p), 0, 0, 0, 0, 0};
    for (int word = 0; word < SCAN_BLOCK / 8; word++) {
        std::uint64_t w = load_first_low(p + 8 * word);
        std::uint64_t next = load_first_low(p + 8 * word + 1);
        std::uint64_t kanji = bytes_within(w, KANJI_LEAD_MIN, 0xFF);
        std::uint64_t katakana = bytes_equal(w, KATAKANA_LEAD) & bytes_within(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX);
        std::uint64_t mark = bytes_equal(w, MARK_FIRST) & bytes_within(next, MARK_SECOND_MIN, MARK_SECOND_MAX);
        m.kanji |= byte_bits(kanji) << (8 * word);
        m.katakana |= byte_bits(katakana) << (8 * word);
        m.mark |= byte_bits(mark) << (8 * word);
        m.line_end |= byte_bits(bytes_equal(w, '\n')) << (8 * word);
        m.high |= byte_bits(w & BYTE_HIGHS) << (8 * word);
    }
    return m;
}

#endif
