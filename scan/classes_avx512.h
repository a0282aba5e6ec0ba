// The classes of a block with AVX-512 for bytes, the block one register and
// each class a bit mask (bit k for byte k), for the AVX-512 ways of the
// filters: the block's masks for the morpheme cut and for the runs, as
// each rule reads them, from the block `v` and the same shifted by a byte,
// `next`.
#ifndef SCAN_CLASSES_AVX512_H
#define SCAN_CLASSES_AVX512_H

#include "scan/sjis_blocks.h"
#include "scan/sjis_scan.h"
#include "scan/utf8_lines.h"
#include "simd/avx512.h"
#include "simd/cpu_features.h"

namespace avx512 {

SUITE_AVX512 inline std::uint64_t lead_bytes(__m512i v)
{
    return in_range(v, LEAD_LOW_MIN, LEAD_LOW_MAX) | in_range(v, LEAD_HIGH_MIN, LEAD_HIGH_MAX);
}

SUITE_AVX512 inline std::uint64_t kanji_leads(__m512i v)
{
    return _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(KANJI_LEAD_MIN)));
}

SUITE_AVX512 inline std::uint64_t katakana_pairs(__m512i v, __m512i next)
{
    return equal_to(v, KATAKANA_LEAD) & in_range(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX);
}

SUITE_AVX512 inline morpheme_masks morpheme_masks_of(__m512i v, __m512i next)
{
    morpheme_masks m;
    m.lead = lead_bytes(v);
    m.kanji = kanji_leads(v);
    m.katakana = katakana_pairs(v, next);
    m.mark = equal_to(v, MARK_FIRST) & in_range(next, MARK_SECOND_MIN, MARK_SECOND_MAX);
    m.line_end = equal_to(v, '\n');
    m.high = _mm512_movepi8_mask(v);
    m.utf8_lead = in_range(v, UTF8_LEAD_MIN, UTF8_LEAD_MAX);
    return m;
}

SUITE_AVX512 inline run_masks run_masks_of(__m512i v, __m512i next)
{
    run_masks m;
    m.lead = lead_bytes(v);
    m.kanji = kanji_leads(v);
    m.kata = katakana_pairs(v, next) | (equal_to(v, LONG_VOWEL_FIRST) & equal_to(next, LONG_VOWEL_SECOND));
    m.end = equal_to(v, END_MARKER);
    m.kanji_mark = equal_to(v, KANJI_MARK_FIRST) & in_range(next, KANJI_MARK_SECOND_MIN, KANJI_MARK_SECOND_MAX);
    m.counter = equal_to(v, KATAKANA_LEAD) & in_range(next, COUNTER_KANA_SECOND_MIN, COUNTER_KANA_SECOND_MAX);
    return m;
}

// The same, from the block in memory, as the other ways take it.
SUITE_AVX512 inline morpheme_masks find_morpheme_masks(const unsigned char* p)
{
    return morpheme_masks_of(_mm512_loadu_si512(p), _mm512_loadu_si512(p + 1));
}

SUITE_AVX512 inline run_masks find_run_masks(const unsigned char* p)
{
    return run_masks_of(_mm512_loadu_si512(p), _mm512_loadu_si512(p + 1));
}

}  // namespace avx512

#endif
