// The one place that chooses how to sift: the ways of this build, a row
// for each level, and the widest of them that the processor has and that
// SUITE_SIMD allows.
#include "runsift/sift_plain.h"
#include "simd/cpu_features.h"

const way_table<sift_fn> SIFT_WAYS = {{
    {sift_runs_words, "words"},
#if defined(SUITE_SIMD_ARM)
    {sift_runs_neon, BASELINE_NAME},
#else
    {SUITE_X86_WAY(sift_runs_sse2), BASELINE_NAME},
#endif
    {SUITE_X86_WAY(sift_runs_avx2), "avx2"},
    {SUITE_X86_WAY(sift_runs_avx512), "avx512"},
}};

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return chosen_function(SIFT_WAYS)(state, in, count, out);
}
