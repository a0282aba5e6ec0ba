// The classes of Shift-JIS lead bytes that the AVX2 ways of the filters
// share, 32 bytes a compare: 0xFF in each byte that is of the class.
#ifndef SJIS_AVX2_H
#define SJIS_AVX2_H

#include "avx2_gather.h"
#include "sjis_scan.h"

__attribute__((target("avx2"))) inline __m256i lead_bytes_256(__m256i v)
{
    return _mm256_or_si256(in_range_256(v, 0x80, 0x9F), in_range_256(v, 0xE0, 0xEF));
}

__attribute__((target("avx2"))) inline __m256i kanji_leads_256(__m256i v)
{
    return _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(static_cast<char>(KANJI_LEAD_MIN))), v);
}

#endif
