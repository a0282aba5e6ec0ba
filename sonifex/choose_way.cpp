// The one place that chooses how to read: the ways of this build, a row for
// each level, and the widest of them that the processor has and that
// SUITE_SIMD allows.
#include "simd/cpu_features.h"
#include "sonifex/reader.h"

const way_table<sample_fn> SAMPLE_WAYS = {{
    {read_samples_words, "words"},
    {SUITE_X86_WAY(read_samples_sse2), BASELINE_NAME},
    {SUITE_X86_WAY(read_samples_avx2), "avx2"},
    {SUITE_X86_WAY(read_samples_avx512), "avx512"},
}};

sample_reading read_samples(unsigned char* samples, int fd)
{
    return chosen_function(SAMPLE_WAYS)(samples, fd);
}
