// The AVX-512 way, for x86 processors with AVX-512 for bytes: the block is
// one register and its classes come as masks; each half of it is widened to
// a byte and a place for a line end after it, and packed by one compress.
#include <immintrin.h>

#include "runsift/sift_plan.h"
#include "scan/classes_avx512.h"
#include "simd/cpu_features.h"

namespace avx512 {

namespace {

static_assert(PLACES_STORE <= SIFT_SLACK, "a half's store stays within the slack");

// Writes the kept bytes of one half of the block, 32 bytes at p, and the
// line ends: each byte is given a place of its own and a place after it for
// a line end, and one compress packs the places in use. Returns the new end;
// 64 bytes are stored.
SUITE_AVX512
inline unsigned char* put_half(const unsigned char* p, std::uint32_t keep, std::uint32_t line_ends, unsigned char* out)
{
    const __m512i newline_after_each = _mm512_set1_epi16(static_cast<short>('\n' << 8));
    __m512i places = _mm512_or_si512(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                                     newline_after_each);
    return compress_places(places, keep, line_ends, out);
}

// The block's output: every kept pair's bytes, and a line end right after
// the last byte written before each pair that one follows: after its own
// second byte when it is kept, else in the place after its first.
template <class Rules>
SUITE_AVX512 inline unsigned char* sift_block(typename Rules::carry* carry, const unsigned char* p, unsigned char* out)
{
    __m512i v = _mm512_loadu_si512(p);
    run_masks m = run_masks_of(v, _mm512_loadu_si512(p + 1));
    if (m.end != 0)
        return nullptr;
    block_runs runs = Rules::find(carry, m);
    out = begin_block(out, runs);
    std::uint64_t keep = runs.kept | (runs.kept << 1);
    std::uint64_t line_ends = ((runs.line_end & runs.kept) << 1) | (runs.line_end & ~runs.kept);
    out = put_half(p, static_cast<std::uint32_t>(keep), static_cast<std::uint32_t>(line_ends), out);
    out = put_half(p + 32, static_cast<std::uint32_t>(keep >> 32), static_cast<std::uint32_t>(line_ends >> 32), out);
    return finish_block(p, runs, out);
}

}  // namespace

SUITE_AVX512
int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    if (state->mode.whole)
        return walk_blocks<whole_rules, sift_block<whole_rules>>(state, in, count, out);
    return walk_blocks<sift_rules, sift_block<sift_rules>>(state, in, count, out);
}

}  // namespace avx512
