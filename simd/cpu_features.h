// The vector instructions that the programs' fast paths are built for: what
// each x86 way is compiled for, whether this processor and system let us
// run it, which level a run may use, and the table of a fast path's ways,
// a row for each level, from which every program takes its way.
//
// With the GNU C library the answer is the one it worked out at start-up:
// asking the processor again costs a visible part of a short run, most of
// all under a hypervisor, which traps every question.
//
// The setting SUITE_SIMD, which main reads, narrows the choice, so that the
// tests can run every way that the host has, not only the widest. It never
// widens it: a way the host lacks is never taken.
#ifndef SIMD_CPU_FEATURES_H
#define SIMD_CPU_FEATURES_H

#include <atomic>
#include <cstring>


// From the narrowest to the widest.
enum simd_level { SIMD_NONE, SIMD_BASELINE, SIMD_AVX2, SIMD_AVX512 };
constexpr int SIMD_LEVELS = 4;
// Each level's own name in SUITE_SIMD, by level. The build reads this line
// for the tests of each level, and the tests and benchmarks take it from
// the facts program: it is the one list of the levels.
constexpr const char* SIMD_LEVEL_NAMES[SIMD_LEVELS] = {"none", "baseline", "avx2", "avx512"};

// What the x86 ways are compiled for, each the instructions that the check
// of its level below asks the processor for: AVX2 with the bit instructions
// that go with it, and AVX-512 for bytes with its permutes and compress
// and the affine byte transform, which every processor with those has.
#define SUITE_AVX2_TARGET "avx2,bmi,bmi2,lzcnt,popcnt"
#define SUITE_AVX512_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,gfni,bmi,bmi2,lzcnt,popcnt"
#define SUITE_AVX2 __attribute__((target(SUITE_AVX2_TARGET)))
#define SUITE_AVX512 __attribute__((target(SUITE_AVX512_TARGET)))

// A way of a processor family, in a table row: the function where this
// build has it, else none.
#if defined(SUITE_SIMD_X86)
#define SUITE_X86_WAY(function) function
#else
#define SUITE_X86_WAY(function) nullptr
#endif
#if defined(SUITE_SIMD_ARM)
#define SUITE_ARM_WAY(function) function
#else
#define SUITE_ARM_WAY(function) nullptr
#endif

// The baseline's name: what every processor of the family has.
#if defined(__aarch64__)
constexpr char BASELINE_NAME[] = "neon";
#elif defined(__x86_64__) || defined(_M_X64)
constexpr char BASELINE_NAME[] = "sse2";
#else
constexpr char BASELINE_NAME[] = "baseline";
#endif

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

// The instructions of SUITE_AVX2_TARGET.
inline bool cpu_has_avx2_bits()
{
    return SUITE_CPU_HAS(AVX2, "avx2") && SUITE_CPU_HAS(POPCNT, "popcnt") && SUITE_CPU_HAS(LZCNT, "lzcnt") &&
           SUITE_CPU_HAS(BMI1, "bmi") && SUITE_CPU_HAS(BMI2, "bmi2");
}

// The instructions of SUITE_AVX512_TARGET.
inline bool cpu_has_avx512_bytes()
{
    return cpu_has_avx2_bits() && SUITE_CPU_HAS(AVX512F, "avx512f") && SUITE_CPU_HAS(AVX512BW, "avx512bw") &&
           SUITE_CPU_HAS(AVX512_VBMI, "avx512vbmi") && SUITE_CPU_HAS(AVX512_VBMI2, "avx512vbmi2") &&
           SUITE_CPU_HAS(GFNI, "gfni");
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

// The values that SUITE_SIMD takes: the levels, and the names that the
// programs' --version prints for their ways, each meaning its level in
// every program.
struct simd_name {
    const char* name;
    simd_level level;
};
constexpr simd_name SIMD_NAMES[] = {
    {"avx512", SIMD_AVX512}, {"avx2", SIMD_AVX2}, {"baseline", SIMD_BASELINE}, {"sse2", SIMD_BASELINE},
    {"neon", SIMD_BASELINE}, {"none", SIMD_NONE}, {"bytes", SIMD_NONE},       {"words", SIMD_NONE},
};

// The names that SUITE_SIMD takes, for the warning of a value that names
// none of them.
constexpr char SIMD_NAMES_TAKEN[] = "avx512 avx2 baseline sse2 neon none bytes words";

// The level that a value of SUITE_SIMD names: every level when there is
// none (nullptr); false for a value that names no level.
inline bool simd_level_named(const char* value, simd_level* level)
{
    *level = SIMD_AVX512;
    if (value == nullptr)
        return true;
    for (const simd_name& n : SIMD_NAMES) {
        if (std::strcmp(value, n.name) == 0) {
            *level = n.level;
            return true;
        }
    }
    return false;
}

namespace cpu_features_detail {

inline simd_level allowed = SIMD_AVX512;

}  // namespace cpu_features_detail

// The widest level that the ways may take, which main sets once, before any
// way is chosen and any thread starts; every level until it does.
inline void allow_simd_level(simd_level level)
{
    cpu_features_detail::allowed = level;
}

// The widest level that a run may use.
inline simd_level chosen_simd_level()
{
    simd_level host = host_simd_level();
    simd_level allowed = cpu_features_detail::allowed;
    return host < allowed ? host : allowed;
}

// The ways of one fast path: a row for each level, in the order of
// simd_level, each with its function (none where this build has no way of
// that level) and its name. The row of SIMD_NONE always has a way.
template <class Fn>
struct way_row {
    Fn function;
    const char* name;
};

// `chosen` is the function that chosen_function worked out, for every
// thread to take without asking again.
template <class Fn>
struct way_table {
    way_row<Fn> rows[SIMD_LEVELS];
    mutable std::atomic<Fn> chosen{nullptr};
};

// Whether this build has the way of `level` and this host can run it.
template <class Fn>
inline bool host_runs_way(const way_table<Fn>& ways, int level)
{
    return ways.rows[level].function != nullptr && level <= host_simd_level();
}

// The widest way that this build has and that the chosen level allows.
template <class Fn>
inline simd_level chosen_way(const way_table<Fn>& ways)
{
    int level = chosen_simd_level();
    while (level > SIMD_NONE && ways.rows[level].function == nullptr)
        level--;
    return static_cast<simd_level>(level);
}

// The function of the way that chosen_way takes, from any thread: asked
// once (two threads that ask at once take the same way), then kept.
template <class Fn>
inline Fn chosen_function(const way_table<Fn>& ways)
{
    Fn f = ways.chosen.load(std::memory_order_acquire);
    if (f == nullptr) {
        f = ways.rows[chosen_way(ways)].function;
        ways.chosen.store(f, std::memory_order_release);
    }
    return f;
}

// The name of the way that chosen_way takes, for --version.
template <class Fn>
inline const char* chosen_way_name(const way_table<Fn>& ways)
{
    return ways.rows[chosen_way(ways)].name;
}

#endif
