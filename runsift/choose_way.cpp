// The one place that chooses how to sift: the widest way that is built in,
// that the processor has, and that SUITE_SIMD allows; and the end of the
// input, which every way ends alike.
#include "cpu_features.h"
#include "sift_plain.h"

namespace {

using sift_fn = int (*)(run_state*, const unsigned char*, int, unsigned char*);

// The level of vector instructions that each way needs, and the way itself
// where it is built in.
constexpr simd_level NEEDS[SIFT_WAYS] = {SIMD_NONE, SIMD_BASELINE, SIMD_AVX2, SIMD_AVX512};

sift_fn way_function(sift_way way)
{
    switch (way) {
#if defined(SUITE_SIMD_ARM)
    case SIFT_NEON:
        return sift_runs_neon;
#endif
#if defined(SUITE_SIMD_X86)
    case SIFT_AVX2:
        return sift_runs_avx2;
    case SIFT_AVX512:
        return sift_runs_avx512;
#endif
    case SIFT_WORDS:
        return sift_runs_words;
    default:
        return nullptr;
    }
}

bool is_built_in(int way)
{
    return way_function(static_cast<sift_way>(way)) != nullptr;
}

// Asked once; a plain variable rather than a local static, whose guard
// would need the C++ runtime.
sift_fn chosen = nullptr;

}  // namespace

bool can_sift_by(sift_way way)
{
    return host_runs_way(way, NEEDS, is_built_in);
}

sift_way chosen_sift_way()
{
    return static_cast<sift_way>(widest_chosen_way(SIFT_WAYS, NEEDS, is_built_in));
}

const char* sift_way_name(sift_way way)
{
    const char* const NAMES[SIFT_WAYS] = {"words", "neon", "avx2", "avx512"};
    return NAMES[way];
}

int sift_runs_by(sift_way way, run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return way_function(way)(state, in, count, out);
}

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    if (chosen == nullptr)
        chosen = way_function(chosen_sift_way());
    return chosen(state, in, count, out);
}

int finish_runs(run_state* state, unsigned char* out)
{
    if (!state->lead_pending)
        return 0;
    state->lead_pending = false;
    return static_cast<int>(emit_pair(state, state->lead, END_MARKER, out) - out);
}
