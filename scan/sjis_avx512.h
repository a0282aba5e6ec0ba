// The classes of Shift-JIS lead bytes that the AVX-512 ways of the filters
// share, 64 bytes a compare: bit k for byte k.
#ifndef SJIS_AVX512_H
#define SJIS_AVX512_H

#include "avx512_compares.h"
#include "sjis_scan.h"

__attribute__((target("avx512f,avx512bw"))) inline std::uint64_t lead_bytes_512(__m512i v)
{
    return in_range_512(v, 0x80, 0x9F) | in_range_512(v, 0xE0, 0xEF);
}

__attribute__((target("avx512f,avx512bw"))) inline std::uint64_t kanji_leads_512(__m512i v)
{
    return _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(KANJI_LEAD_MIN)));
}

#endif
