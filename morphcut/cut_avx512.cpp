// The AVX-512 way, for x86 processors with AVX-512 for bytes: the block is
// one register and its classes come as masks; the two places of each byte
// are interleaved, and each half of them packed by one compress.
#include <immintrin.h>

#include "morphcut/cut_places.h"
#include "scan/classes_avx512.h"
#include "simd/cpu_features.h"

namespace avx512 {

namespace {

static_assert(PLACES_STORE <= CUT_SLACK, "a half's store stays within the slack");

SUITE_AVX512
inline unsigned char* cut_block(cut_carry* carry, const unsigned char* p, unsigned char* out)
{
    __m512i v = _mm512_loadu_si512(p);
    block_cuts cuts;
    if (!plan_block(carry, morpheme_masks_of(v, _mm512_loadu_si512(p + 1)), p, &cuts))
        return nullptr;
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
    out = compress_places(_mm512_unpacklo_epi8(first, second), static_cast<std::uint32_t>(places.first),
                          static_cast<std::uint32_t>(places.second), out);
    out = compress_places(_mm512_unpackhi_epi8(first, second), static_cast<std::uint32_t>(places.first >> 32),
                          static_cast<std::uint32_t>(places.second >> 32), out);
    return finish_places(p, cuts, out);
}

}  // namespace

SUITE_AVX512
int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return walk_blocks<cut_rules, cut_block>(c, in, count, out);
}

}  // namespace avx512
