// The AVX2 way, for x86 processors that have AVX2 and BMI2: the block's
// masks from 32-byte compares, and the kept bytes and line ends gathered
// eight at a time by byte shuffles, in registers.
#include <immintrin.h>

#include "runsift/sift_plan.h"
#include "scan/classes_avx2.h"
#include "simd/avx2.h"
#include "simd/cpu_features.h"

namespace avx2 {

namespace {

static_assert(8 <= SIFT_SLACK, "a gather's store stays within the slack");

// The block's output: every kept pair's bytes, and a line end right after
// the last byte written before each pair that one follows: after its own
// second byte when it is kept, else in the place after its first. Most
// blocks have no line end between two kept pairs: each line end then takes
// the place of a dropped byte, and the bytes are gathered eight at a time.
// The others give every byte a place of its own and a place for a line end
// after it, in registers, and gather those in use sixteen at a time.
template <class Rules>
SUITE_AVX2 inline unsigned char* sift_block(typename Rules::carry* carry, const unsigned char* p, unsigned char* out)
{
    run_masks m = find_run_masks(p);
    if (m.end != 0)
        return nullptr;
    block_runs runs = Rules::find(carry, m);
    out = begin_block(out, runs);
    const __m256i newline = _mm256_set1_epi8('\n');
    const gather_plan plan = plan_gather(runs);
    if (plan.cuts == 0) {
        for (int half = 0; half < 2; half++) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
            __m256i ends = byte_mask(static_cast<std::uint32_t>(plan.newline >> (32 * half)));
            out = gather_32(_mm256_blendv_epi8(v, newline, ends), static_cast<std::uint32_t>(plan.keep >> (32 * half)),
                            out);
        }
        *out = '\n';
        out += plan.line_ends_after;
        return finish_block(p, runs, out);
    }
    std::uint64_t keep = runs.kept | (runs.kept << 1);
    std::uint64_t line_ends = ((runs.line_end & runs.kept) << 1) | (runs.line_end & ~runs.kept);
    for (int half = 0; half < 2; half++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
        out = gather_two_places(v, newline, static_cast<std::uint32_t>(keep >> (32 * half)),
                                static_cast<std::uint32_t>(line_ends >> (32 * half)), out);
    }
    return finish_block(p, runs, out);
}

}  // namespace

SUITE_AVX2
int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    if (state->mode.whole)
        return walk_blocks<whole_rules, sift_block<whole_rules>>(state, in, count, out);
    return walk_blocks<sift_rules, sift_block<sift_rules>>(state, in, count, out);
}

}  // namespace avx2
