// Every way of finding a block's classes, a row for each level, for the
// tests that hold each against the plain rules at every place of a block.
// A way that finds fewer classes (the words way and NEON find the lead
// bytes, and whether the block holds END_MARKER) has those alone. A new
// way of finding is its header and its line here.
#ifndef SCAN_FINDERS_H
#define SCAN_FINDERS_H

#include <cstdint>

#include "scan/classes_words.h"
#include "scan/sjis_blocks.h"
#include "simd/cpu_features.h"
#if defined(SUITE_SIMD_X86)
#include "scan/classes_avx2.h"
#include "scan/classes_avx512.h"
#include "scan/classes_sse2.h"
#endif
#if defined(SUITE_SIMD_ARM)
#include "scan/classes_neon.h"
#endif

struct finder_row {
    const char* name = nullptr;
    simd_level level = SIMD_NONE;
    morpheme_masks (*morphemes)(const unsigned char* p) = nullptr;
    run_masks (*runs)(const unsigned char* p) = nullptr;
    std::uint64_t (*leads)(const unsigned char* p, bool* ends) = nullptr;  // where there are no runs
};

// The finders, narrowest first; the baseline has SSE2's or NEON's. nullptr
// where the build has none.
inline const finder_row FINDERS[] = {
    {"words", SIMD_NONE, words::find_morpheme_masks, nullptr, words::lead_bytes},
    {"sse2", SIMD_BASELINE, SUITE_X86_WAY(sse2::find_morpheme_masks), SUITE_X86_WAY(sse2::find_run_masks), nullptr},
    {"neon", SIMD_BASELINE, nullptr, nullptr, SUITE_ARM_WAY(neon::lead_bytes)},
    {"avx2", SIMD_AVX2, SUITE_X86_WAY(avx2::find_morpheme_masks), SUITE_X86_WAY(avx2::find_run_masks), nullptr},
    {"avx512", SIMD_AVX512, SUITE_X86_WAY(avx512::find_morpheme_masks), SUITE_X86_WAY(avx512::find_run_masks),
     nullptr},
};

#endif
