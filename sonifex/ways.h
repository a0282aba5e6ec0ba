// The ways of the sample reader: each the byte-at-a-time reading beside a
// block way, in the namespace of its instruction set, under the same name,
// from a source of its own (read_words.cpp, read_sse2.cpp, read_avx2.cpp,
// read_avx512.cpp), and the table of them, a row for each level, from which
// choose_way.cpp takes the widest that the processor has and the setting
// allows. A new way is its source and its line here.
#ifndef SONIFEX_WAYS_H
#define SONIFEX_WAYS_H

#include "simd/cpu_features.h"
#include "sonifex/samples.h"

#define SAMPLE_WAY sample_reading read_samples(unsigned char* samples, int fd)
namespace words { SAMPLE_WAY; }
namespace sse2 { SAMPLE_WAY; }
namespace avx2 { SAMPLE_WAY; }
namespace avx512 { SAMPLE_WAY; }
#undef SAMPLE_WAY

inline const way_table<sample_fn> SAMPLE_WAYS = {{
    {words::read_samples, "words"},
    {SUITE_X86_WAY(sse2::read_samples), BASELINE_NAME},
    {SUITE_X86_WAY(avx2::read_samples), "avx2"},
    {SUITE_X86_WAY(avx512::read_samples), "avx512"},
}};

#endif
