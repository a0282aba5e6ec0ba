// The classes of a block with AVX-512 for bytes, the block one register and
// each class a bit mask (bit k for byte k), for the AVX-512 ways of the
// filters: the block's masks as the splitter and the run extractor see them,
// from the block `v` and the same shifted by a byte, `next`.
#ifndef SCAN_CLASSES_AVX512_H
#define SCAN_CLASSES_AVX512_H

#include "scan/sjis_blocks.h"
#include "scan/sjis_scan.h"
#include "scan/utf8_lines.h"
#include "simd/avx512.h"
#include "simd/cpu_features.h"

SUITE_AVX512 inline std::uint64_t lead_bytes_512(__m512i v)
{
    return in_range_512(v, LEAD_LOW_MIN, LEAD_LOW_MAX) | in_range_512(v, LEAD_HIGH_MIN, LEAD_HIGH_MAX);
}

SUITE_AVX512 inline std::uint64_t kanji_leads_512(__m512i v)
{
    return _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(KANJI_LEAD_MIN)));
}

SUITE_AVX512 inline std::uint64_t katakana_pairs_512(__m512i v, __m512i next)
{
    return equal_to_512(v, KATAKANA_LEAD) & in_range_512(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX);
}

SUITE_AVX512 inline splitter_masks splitter_masks_512(__m512i v, __m512i next)
{
    splitter_masks m;
    m.lead = lead_bytes_512(v);
    m.kanji = kanji_leads_512(v);
    m.katakana = katakana_pairs_512(v, next);
    m.mark = equal_to_512(v, MARK_FIRST) & in_range_512(next, MARK_SECOND_MIN, MARK_SECOND_MAX);
    m.line_end = equal_to_512(v, '\n');
    m.high = _mm512_movepi8_mask(v);
    m.utf8_lead = in_range_512(v, UTF8_LEAD_MIN, UTF8_LEAD_MAX);
    return m;
}

SUITE_AVX512 inline run_masks run_masks_512(__m512i v, __m512i next)
{
    run_masks m;
    m.lead = lead_bytes_512(v);
    m.kanji = kanji_leads_512(v);
    m.kata = katakana_pairs_512(v, next) | (equal_to_512(v, LONG_VOWEL_FIRST) & equal_to_512(next, LONG_VOWEL_SECOND));
    m.end = equal_to_512(v, END_MARKER);
    return m;
}

#endif
