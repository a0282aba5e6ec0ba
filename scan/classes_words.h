// The classes of a block in 64-bit words, eight bytes at a time, the same
// way on machines of either byte order: the morpheme cut's masks.
#ifndef SCAN_CLASSES_WORDS_H
#define SCAN_CLASSES_WORDS_H

#include "scan/sjis_blocks.h"
#include "scan/sjis_scan.h"
#include "scan/utf8_lines.h"

namespace words {

// One bit for each byte of the 64 at p that is a lead byte, found eight
// bytes at a time: the low range is the bytes whose top three bits are 100,
// the high range those whose top four are 1110. For the runs, with
// `ends`: whether the block holds END_MARKER, whether some byte of ~w is
// zero, which the borrow of subtracting one from each byte tells for the
// word as a whole (where it is, it does not tell exactly, nor need it).
static_assert(LEAD_LOW_MIN == 0x80 && LEAD_LOW_MAX == 0x9F && LEAD_HIGH_MIN == 0xE0 && LEAD_HIGH_MAX == 0xEF,
              "the lead ranges are those of the top bits");
static_assert(END_MARKER == 0xFF, "END_MARKER is the byte whose inverse is zero");
inline std::uint64_t lead_bytes(const unsigned char* p, bool* ends = nullptr)
{
    std::uint64_t bits = 0;
    std::uint64_t end = 0;
    for (int word = 0; word < SCAN_BLOCK / 8; word++) {
        std::uint64_t w = load_first_low(p + 8 * word);
        std::uint64_t lead = bytes_equal(w & 0xE0E0E0E0E0E0E0E0u, LEAD_LOW_MIN) |
                             bytes_equal(w & 0xF0F0F0F0F0F0F0F0u, LEAD_HIGH_MIN);
        bits |= byte_bits(lead) << (8 * word);
        end |= (~w - BYTE_ONES) & w & BYTE_HIGHS;
    }
    if (ends != nullptr)
        *ends = end != 0;
    return bits;
}

inline morpheme_masks find_morpheme_masks(const unsigned char* p)
{
    morpheme_masks m;
    m.lead = lead_bytes(p);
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
        m.utf8_lead |= byte_bits(bytes_within(w, UTF8_LEAD_MIN, UTF8_LEAD_MAX)) << (8 * word);
    }
    return m;
}

}  // namespace words

#endif
