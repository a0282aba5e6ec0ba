// Which of the vector instruction sets that the programs' fast paths are
// built for this processor and system let us run, and which of them a run
// may use.
//
// With the GNU C library the answer is the one it worked out at start-up:
// asking the processor again costs a visible part of a short run, most of
// all under a hypervisor, which traps every question.
//
// The environment variable SUITE_SIMD narrows the choice, so that the tests
// can run every way that the host has, not only the widest: "avx512",
// "avx2", "baseline" (SSE2 on x86-64, Advanced SIMD on 64-bit ARM) or
// "none". It never widens it: a way the host lacks is never taken.
#ifndef PLATFORM_CPU_FEATURES_H
#define PLATFORM_CPU_FEATURES_H

#include <cstdlib>
#include <cstring>

// From the narrowest to the widest.
enum simd_level { SIMD_NONE, SIMD_BASELINE, SIMD_AVX2, SIMD_AVX512 };

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SUITE_HAVE_CPU_FEATURES 1

#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header is written for C; GCC takes its _Bool in C++ as well, clang not.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define SUITE_CPU_HAS(glibc_name, compiler_name) CPU_FEATURE_ACTIVE(glibc_name)
#else
#define SUITE_CPU_HAS(glibc_name, compiler_name) (__builtin_cpu_init(), __builtin_cpu_supports(compiler_name))
#endif

// AVX2 with the bit instructions that go with it: popcnt, lzcnt, bmi, bmi2.
inline bool cpu_has_avx2_bits()
{
    return SUITE_CPU_HAS(AVX2, "avx2") && SUITE_CPU_HAS(POPCNT, "popcnt") && SUITE_CPU_HAS(LZCNT, "lzcnt") &&
           SUITE_CPU_HAS(BMI1, "bmi") && SUITE_CPU_HAS(BMI2, "bmi2");
}

// All that and AVX-512 for bytes, with byte permutes and compress.
inline bool cpu_has_avx512_bytes()
{
    return cpu_has_avx2_bits() && SUITE_CPU_HAS(AVX512F, "avx512f") && SUITE_CPU_HAS(AVX512BW, "avx512bw") &&
           SUITE_CPU_HAS(AVX512_VBMI, "avx512vbmi") && SUITE_CPU_HAS(AVX512_VBMI2, "avx512vbmi2");
}

#undef SUITE_CPU_HAS
#endif

// The widest level that this processor and system can run.
inline simd_level host_simd_level()
{
#if defined(SUITE_HAVE_CPU_FEATURES)
    return cpu_has_avx512_bytes() ? SIMD_AVX512 : cpu_has_avx2_bits() ? SIMD_AVX2 : SIMD_BASELINE;
#elif defined(__aarch64__) && defined(__ARM_NEON)
    return SIMD_BASELINE;
#else
    return SIMD_NONE;
#endif
}

// The widest level that SUITE_SIMD allows; every level when it is unset or
// names none of them.
inline simd_level allowed_simd_level()
{
    const char* wanted = std::getenv("SUITE_SIMD");
    if (wanted == nullptr)
        return SIMD_AVX512;
    const char* const NAMES[] = {"none", "baseline", "avx2", "avx512"};
    for (int level = SIMD_NONE; level <= SIMD_AVX512; level++) {
        if (std::strcmp(wanted, NAMES[level]) == 0)
            return static_cast<simd_level>(level);
    }
    return SIMD_AVX512;
}

// The widest level that a run may use.
inline simd_level chosen_simd_level()
{
    simd_level host = host_simd_level();
    simd_level allowed = allowed_simd_level();
    return host < allowed ? host : allowed;
}

// The ways of a fast path are numbered from the plainest, way 0, which
// needs no vector instructions and is always built in; way w needs the
// level needs[w], and built_in(w) tells whether this build has it.
//
// Whether way w is built in and this host can run it.
template <class BuiltIn>
inline bool host_runs_way(int way, const simd_level* needs, BuiltIn built_in)
{
    return built_in(way) && needs[way] <= host_simd_level();
}

// The widest of `ways` ways that is built in and that the chosen level allows.
template <class BuiltIn>
inline int widest_chosen_way(int ways, const simd_level* needs, BuiltIn built_in)
{
    simd_level level = chosen_simd_level();
    int way = ways - 1;
    while (way > 0 && (!built_in(way) || needs[way] > level))
        way--;
    return way;
}

#endif
