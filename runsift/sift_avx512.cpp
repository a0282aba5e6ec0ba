// The AVX-512 way, for x86 processors with AVX-512 for bytes: the block is
// one register and its classes come as masks; each half of it is widened to
// a byte and a place for a line end after it, and packed by one compress.
#include <immintrin.h>

#include "sift_plan.h"
#include "sjis_avx512.h"

namespace {

#define WIDE_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt"

__attribute__((target(WIDE_TARGET)))
inline block_masks scan_block_512(__m512i v, __m512i next)
{
    block_masks m;
    m.lead = lead_bytes_512(v);
    m.kanji = kanji_leads_512(v);
    m.kata = (equal_to_512(v, KATAKANA_LEAD) & in_range_512(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX)) |
             (equal_to_512(v, LONG_VOWEL_FIRST) & equal_to_512(next, LONG_VOWEL_SECOND));
    return m;
}

// Writes the kept bytes of one half of the block, 32 bytes at p, and the
// line ends: each byte is given a place of its own and a place after it for
// a line end, and one compress packs the places in use. Returns the new end;
// 64 bytes are stored.
__attribute__((target(WIDE_TARGET)))
inline unsigned char* put_half(const unsigned char* p, std::uint32_t keep, std::uint32_t line_ends, unsigned char* out)
{
    const __m512i newline_after_each = _mm512_set1_epi16(static_cast<short>('\n' << 8));
    __m512i places = _mm512_or_si512(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                                     newline_after_each);
    std::uint64_t used = _pdep_u64(keep, 0x5555555555555555u) | _pdep_u64(line_ends, 0xAAAAAAAAAAAAAAAAu);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(used, places));
    // Counted apart: where the next bytes go is then known before `used` is.
    return out + __builtin_popcount(keep) + __builtin_popcount(line_ends);
}

// The block's output: every kept pair's bytes, and a line end right after
// the last byte written before each pair that one follows: after its own
// second byte when it is kept, else in the place after its first.
__attribute__((target(WIDE_TARGET)))
inline unsigned char* sift_block_512(block_carry* carry, const unsigned char* p, unsigned char* out)
{
    __m512i v = _mm512_loadu_si512(p);
    block_runs runs = find_runs(carry, scan_block_512(v, _mm512_loadu_si512(p + 1)));
    std::uint64_t keep = runs.kept | (runs.kept << 1);
    std::uint64_t line_ends = ((runs.line_end & runs.kept) << 1) | (runs.line_end & ~runs.kept);
    out = put_half(p, static_cast<std::uint32_t>(keep), static_cast<std::uint32_t>(line_ends), out);
    out = put_half(p + 32, static_cast<std::uint32_t>(keep >> 32), static_cast<std::uint32_t>(line_ends >> 32), out);
    return finish_block(p, runs, out);
}

}  // namespace

__attribute__((target(WIDE_TARGET)))
int sift_runs_avx512(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return sift_runs_blocks<sift_block_512>(state, in, count, out);
}
