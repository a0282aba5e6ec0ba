// The AVX2 way, for x86 processors that have AVX2 and BMI2: the block's
// classes from 32-byte compares; the two places of each byte interleaved in
// registers, and those in use gathered eight at a time by byte shuffles.
#include <immintrin.h>

#include "morphcut/cut_places.h"
#include "scan/classes_avx2.h"
#include "simd/avx2.h"
#include "simd/cpu_features.h"

namespace avx2 {

namespace {

static_assert(8 <= CUT_SLACK, "a gather's store stays within the slack");

SUITE_AVX2
inline unsigned char* cut_block(cut_carry* carry, const unsigned char* p, unsigned char* out)
{
    block_cuts cuts;
    if (!plan_block(carry, find_morpheme_masks(p), p, &cuts))
        return nullptr;
    block_places plan = plan_places(cuts);
    const __m256i newline = _mm256_set1_epi8('\n');
    for (int lane = 0; lane < SCAN_BLOCK / 32; lane++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
        __m256i starts = byte_mask(static_cast<std::uint32_t>(cuts.starts >> (32 * lane)));
        __m256i first = _mm256_andnot_si256(equal_to(v, '\n'), _mm256_blendv_epi8(v, newline, starts));
        __m256i second = _mm256_blendv_epi8(newline, v, starts);
        out = gather_two_places(first, second, static_cast<std::uint32_t>(plan.first >> (32 * lane)),
                                static_cast<std::uint32_t>(plan.second >> (32 * lane)), out);
    }
    return finish_places(p, cuts, out);
}

}  // namespace

SUITE_AVX2
int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return walk_blocks<cut_rules, cut_block>(c, in, count, out);
}

}  // namespace avx2
