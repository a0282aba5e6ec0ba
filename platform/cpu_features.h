// Which of the x86-64 vector instruction sets that the programs' fast
// paths are built for this processor and system let us run. With the GNU C
// library the answer is the one it worked out at start-up: asking the
// processor again costs a visible part of a short run, most of all under a
// hypervisor, which traps every question.
#ifndef PLATFORM_CPU_FEATURES_H
#define PLATFORM_CPU_FEATURES_H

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

#endif
