// The ways of the run filter: each in the namespace of its instruction set,
// under the same name, from a source of its own (sift_words.cpp,
// sift_sse2.cpp, sift_avx2.cpp, sift_avx512.cpp, sift_neon.cpp), and the
// table of them, a row for each level, from which choose_way.cpp takes the
// widest that the processor has and the setting allows. A new way is its
// source and its line here.
#ifndef RUNSIFT_WAYS_H
#define RUNSIFT_WAYS_H

#include "runsift/sift.h"
#include "simd/cpu_features.h"

#define SIFT_WAY int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
namespace words { SIFT_WAY; }
namespace sse2 { SIFT_WAY; }
namespace avx2 { SIFT_WAY; }
namespace avx512 { SIFT_WAY; }
namespace neon { SIFT_WAY; }
#undef SIFT_WAY

inline const way_table<sift_fn> SIFT_WAYS = {{
    {words::sift_runs, "words"},
#if defined(SUITE_SIMD_ARM)
    {neon::sift_runs, BASELINE_NAME},
#else
    {SUITE_X86_WAY(sse2::sift_runs), BASELINE_NAME},
#endif
    {SUITE_X86_WAY(avx2::sift_runs), "avx2"},
    {SUITE_X86_WAY(avx512::sift_runs), "avx512"},
}};

#endif
