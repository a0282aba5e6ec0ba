// The classes of a block with AVX2, 32 bytes a compare, for the AVX2 ways of
// the filters: lead bytes and kanji leads as byte masks (0xFF in each byte of
// the class), and a block's masks for the morpheme cut and for the runs, as
// each rule reads them.
#ifndef SCAN_CLASSES_AVX2_H
#define SCAN_CLASSES_AVX2_H

#include "scan/sjis_blocks.h"
#include "scan/sjis_scan.h"
#include "scan/utf8_lines.h"
#include "simd/avx2.h"
#include "simd/cpu_features.h"

namespace avx2 {

SUITE_AVX2 inline __m256i lead_bytes(__m256i v)
{
    return _mm256_or_si256(in_range(v, LEAD_LOW_MIN, LEAD_LOW_MAX), in_range(v, LEAD_HIGH_MIN, LEAD_HIGH_MAX));
}

SUITE_AVX2 inline __m256i kanji_leads(__m256i v)
{
    return _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(static_cast<char>(KANJI_LEAD_MIN))), v);
}

// 0x83 and a second byte of a katakana pair.
SUITE_AVX2 inline __m256i katakana_pairs(__m256i v, __m256i next)
{
    return _mm256_and_si256(equal_to(v, KATAKANA_LEAD), in_range(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX));
}

SUITE_AVX2 inline morpheme_masks find_morpheme_masks(const unsigned char* p)
{
    morpheme_masks m;
    for (int lane = 0; lane < SCAN_BLOCK / 32; lane++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
        __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane + 1));
        __m256i mark = _mm256_and_si256(equal_to(v, MARK_FIRST), in_range(next, MARK_SECOND_MIN, MARK_SECOND_MAX));
        m.lead |= lane_bits(lead_bytes(v), lane);
        m.kanji |= lane_bits(kanji_leads(v), lane);
        m.katakana |= lane_bits(katakana_pairs(v, next), lane);
        m.mark |= lane_bits(mark, lane);
        m.line_end |= lane_bits(equal_to(v, '\n'), lane);
        m.high |= lane_bits(v, lane);
        m.utf8_lead |= lane_bits(in_range(v, UTF8_LEAD_MIN, UTF8_LEAD_MAX), lane);
    }
    return m;
}

SUITE_AVX2 inline run_masks find_run_masks(const unsigned char* p)
{
    run_masks m;
    for (int lane = 0; lane < SCAN_BLOCK / 32; lane++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
        __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane + 1));
        __m256i long_vowel = _mm256_and_si256(equal_to(v, LONG_VOWEL_FIRST), equal_to(next, LONG_VOWEL_SECOND));
        m.lead |= lane_bits(lead_bytes(v), lane);
        m.kanji |= lane_bits(kanji_leads(v), lane);
        m.kata |= lane_bits(_mm256_or_si256(katakana_pairs(v, next), long_vowel), lane);
        m.end |= lane_bits(equal_to(v, END_MARKER), lane);
        m.kanji_mark |= lane_bits(_mm256_and_si256(equal_to(v, KANJI_MARK_FIRST),
                                                   in_range(next, KANJI_MARK_SECOND_MIN, KANJI_MARK_SECOND_MAX)),
                                  lane);
        m.counter |= lane_bits(_mm256_and_si256(equal_to(v, KATAKANA_LEAD),
                                                in_range(next, COUNTER_KANA_SECOND_MIN, COUNTER_KANA_SECOND_MAX)),
                               lane);
    }
    return m;
}

}  // namespace avx2

#endif
