// The AVX-512 way, for x86 processors with AVX-512 for bytes: the block is
// one register, its classes come as masks, and the kept bytes are packed by
// a compress and spread out again by an expand that leaves room for the
// inserted line ends.
#include "sift_plan.h"

namespace {

#define WIDE_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt"

__attribute__((target(WIDE_TARGET)))
inline std::uint64_t in_range_512(__m512i v, unsigned char lo, unsigned char hi)
{
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(lo))),
                                  _mm512_set1_epi8(static_cast<char>(hi - lo)));
}

__attribute__((target(WIDE_TARGET)))
inline std::uint64_t equal_to_512(__m512i v, unsigned char value)
{
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(value)));
}

__attribute__((target(WIDE_TARGET)))
inline block_masks scan_block_512(__m512i v, __m512i next)
{
    block_masks m;
    m.lead = in_range_512(v, 0x80, 0x9F) | in_range_512(v, 0xE0, 0xEF);
    m.kanji = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(KANJI_LEAD_MIN)));
    m.kata = (equal_to_512(v, KATAKANA_LEAD) & in_range_512(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX)) |
             (equal_to_512(v, LONG_VOWEL_FIRST) & equal_to_512(next, LONG_VOWEL_SECOND));
    return m;
}

// Writes the kept bytes of one half of the block, the one that `half`
// selects, with a '\n' after each byte that `cuts` marks; 64 bytes are
// stored. Returns the new end.
__attribute__((target(WIDE_TARGET)))
inline unsigned char* put_half(__m512i v, std::uint64_t keep, std::uint64_t cuts, std::uint64_t half,
                               unsigned char* out)
{
    const std::uint64_t even = 0x5555555555555555u;
    keep &= half;
    int kept = __builtin_popcountll(keep);
    // Two places for each kept byte, the byte and an inserted '\n' after it;
    // the places in use, and then which of them hold bytes.
    std::uint64_t after = _pext_u64(cuts & half, keep);
    std::uint64_t used = _bzhi_u64(even, static_cast<unsigned>(2 * kept)) | _pdep_u64(after, ~even);
    std::uint64_t bytes = _pext_u64(even, used);
    int length = kept + __builtin_popcountll(after);
    __m512i packed = _mm512_maskz_compress_epi8(keep, v);
    __m512i spread = _mm512_maskz_expand_epi8(bytes, packed);
    std::uint64_t inside = (std::uint64_t{1} << length) - 1;
    spread = _mm512_mask_mov_epi8(spread, inside & ~bytes, _mm512_set1_epi8('\n'));
    _mm512_storeu_si512(out, spread);
    return out + length;
}

__attribute__((target(WIDE_TARGET)))
unsigned char* sift_block_512(run_state* state, const unsigned char* p, int* taken, unsigned char* out)
{
    __m512i v = _mm512_loadu_si512(p);
    block_masks m = scan_block_512(v, _mm512_loadu_si512(p + 1));
    std::uint64_t starts = pair_starts(m.lead);
    *taken = BLOCK + static_cast<int>(starts >> (BLOCK - 1));
    block_plan plan = plan_block(state, m, starts);
    v = _mm512_mask_mov_epi8(v, plan.newline, _mm512_set1_epi8('\n'));
    // Half a block gives at most 32 bytes and 16 line ends: one register each.
    out = put_half(v, plan.keep, plan.cuts, 0x00000000FFFFFFFFu, out);
    out = put_half(v, plan.keep, plan.cuts, 0xFFFFFFFF00000000u, out);
    return finish_block(p, plan, out);
}

}  // namespace

int sift_runs_avx512(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return sift_runs_blocks<sift_block_512>(state, in, count, out);
}
