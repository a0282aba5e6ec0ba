// The AVX-512 way, for x86 processors with AVX-512 for bytes: the block is
// one register and its classes come as masks; the two places of each byte
// are interleaved, and each half of them packed by one compress.
#include <immintrin.h>

#include "cut_places.h"
#include "sjis_avx512.h"

namespace {

#define WIDE_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt"

__attribute__((target(WIDE_TARGET)))
inline splitter_masks scan_block_512(__m512i v, __m512i next)
{
    splitter_masks m;
    m.lead = lead_bytes_512(v);
    m.kanji = kanji_leads_512(v);
    m.katakana = equal_to_512(v, KATAKANA_LEAD) & in_range_512(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX);
    m.mark = equal_to_512(v, 0x81) & in_range_512(next, 0x41, 0x44);
    m.line_end = equal_to_512(v, '\n');
    return m;
}

// Packs the 64 places of 32 bytes, those in use, to `out`. Returns the new
// end; 64 bytes are stored.
__attribute__((target(WIDE_TARGET)))
inline unsigned char* put_half(__m512i places, std::uint32_t first, std::uint32_t second, unsigned char* out)
{
    std::uint64_t used = _pdep_u64(first, 0x5555555555555555u) | _pdep_u64(second, 0xAAAAAAAAAAAAAAAAu);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(used, places));
    // Counted apart: where the next bytes go is then known before `used` is.
    return out + __builtin_popcount(first) + __builtin_popcount(second);
}

__attribute__((target(WIDE_TARGET)))
inline unsigned char* cut_block_512(block_carry* carry, const unsigned char* p, unsigned char* out)
{
    __m512i v = _mm512_loadu_si512(p);
    block_cuts cuts = plan_block(carry, scan_block_512(v, _mm512_loadu_si512(p + 1)), p[SCAN_BLOCK]);
    block_places places = plan_places(cuts);
    const __m512i newline = _mm512_set1_epi8('\n');
    __m512i first = _mm512_maskz_mov_epi8(~cuts.line_end, _mm512_mask_blend_epi8(cuts.starts, v, newline));
    __m512i second = _mm512_mask_blend_epi8(cuts.starts, newline, v);
    // Each 128-bit lane interleaves 8 bytes of each: with the quarters of
    // both in the order 0, 4, 1, 5, ..., the low halves give the places of
    // bytes 0 to 31 and the high halves those of bytes 32 to 63.
    const __m512i quarters = _mm512_set_epi64(7, 3, 6, 2, 5, 1, 4, 0);
    // (The masked form, as gcc 12 warns of an unset register in the plain one.)
    first = _mm512_maskz_permutexvar_epi64(0xFF, quarters, first);
    second = _mm512_maskz_permutexvar_epi64(0xFF, quarters, second);
    out = put_half(_mm512_unpacklo_epi8(first, second), static_cast<std::uint32_t>(places.first),
                   static_cast<std::uint32_t>(places.second), out);
    out = put_half(_mm512_unpackhi_epi8(first, second), static_cast<std::uint32_t>(places.first >> 32),
                   static_cast<std::uint32_t>(places.second >> 32), out);
    return finish_places(p, cuts, out);
}

}  // namespace

__attribute__((target(WIDE_TARGET)))
int cut_text_avx512(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return cut_blocks<cut_block_512>(c, in, count, out);
}
