// The classes of a block with SSE2, which every x86-64 processor has: 16
// bytes a compare; the block's masks for the morpheme cut and for the runs,
// as each rule reads them.
#ifndef SCAN_CLASSES_SSE2_H
#define SCAN_CLASSES_SSE2_H

#include "scan/sjis_blocks.h"
#include "scan/sjis_scan.h"
#include "scan/utf8_lines.h"
#include "simd/sse2.h"

namespace sse2 {

inline __m128i lead_bytes(__m128i v)
{
    return _mm_or_si128(in_range(v, LEAD_LOW_MIN, LEAD_LOW_MAX), in_range(v, LEAD_HIGH_MIN, LEAD_HIGH_MAX));
}

// `next` must hold the bytes one place after those of `v`, so that a pair's 0xFF falls on its
// first byte: 0x83 0x96 matches, 0x83 0x97 does not.
inline __m128i katakana_pairs(__m128i v, __m128i next)
{
    return _mm_and_si128(equal_to(v, KATAKANA_LEAD), in_range(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX));
}

// Each lane fills its own 16 bits of masks that start at zero: byte 5 of lane 2 is bit 37.
inline morpheme_masks find_morpheme_masks(const unsigned char* p)
{
    morpheme_masks m;
    for (int lane = 0; lane < SCAN_BLOCK / 16; lane++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
        // In the last lane this reads p[49] to p[64], so 65 bytes must be readable at p.
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane + 1));
        __m128i mark = _mm_and_si128(equal_to(v, MARK_FIRST), in_range(next, MARK_SECOND_MIN, MARK_SECOND_MAX));
        m.lead |= lane_bits(lead_bytes(v), lane);
        // Second bytes are marked too: in 0x83 0x88 the 0x88 sets its bit, which counts only where
        // a pair starts.
        m.kanji |= lane_bits(at_least(v, KANJI_LEAD_MIN), lane);
        m.katakana |= lane_bits(katakana_pairs(v, next), lane);
        m.mark |= lane_bits(mark, lane);
        m.line_end |= lane_bits(equal_to(v, '\n'), lane);
        // The top bit of a byte alone tells 0x80 or above, so `v` needs no compare.
        m.high |= lane_bits(v, lane);
        m.utf8_lead |= lane_bits(in_range(v, UTF8_LEAD_MIN, UTF8_LEAD_MAX), lane);
    }
    return m;
}

inline run_masks find_run_masks(const unsigned char* p)
{
    run_masks m;
    for (int lane = 0; lane < SCAN_BLOCK / 16; lane++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane + 1));
        __m128i long_vowel = _mm_and_si128(equal_to(v, LONG_VOWEL_FIRST), equal_to(next, LONG_VOWEL_SECOND));
        m.lead |= lane_bits(lead_bytes(v), lane);
        m.kanji |= lane_bits(at_least(v, KANJI_LEAD_MIN), lane);
        m.kata |= lane_bits(_mm_or_si128(katakana_pairs(v, next), long_vowel), lane);
        // 0xFF also sets its kanji bit, being above KANJI_LEAD_MIN, but never its lead bit.
        m.end |= lane_bits(equal_to(v, END_MARKER), lane);
        m.kanji_mark |= lane_bits(
            _mm_and_si128(equal_to(v, KANJI_MARK_FIRST), in_range(next, KANJI_MARK_SECOND_MIN, KANJI_MARK_SECOND_MAX)),
            lane);
        // These pairs have their kata bit set as well, since 0x95 and 0x96 lie within the katakana
        // range; a rule that counts them as kanji must take them out of kata.
        m.counter |= lane_bits(_mm_and_si128(equal_to(v, KATAKANA_LEAD),
                                             in_range(next, COUNTER_KANA_SECOND_MIN, COUNTER_KANA_SECOND_MAX)),
                               lane);
    }
    return m;
}

}  // namespace sse2

#endif
