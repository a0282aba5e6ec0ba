// The one place that chooses how to read: the widest block way that is
// built in, that the processor has, and that SUITE_SIMD allows.
#include "cpu_features.h"
#include "reader.h"

namespace {

// The level of vector instructions that each way needs.
constexpr simd_level NEEDS[SAMPLE_WAYS] = {SIMD_NONE, SIMD_BASELINE, SIMD_AVX2, SIMD_AVX512};

// The bytes are always built in; a block way is where it has a reader.
bool is_built_in(int way)
{
    return way == SAMPLE_BYTES || block_reader_of(static_cast<sample_way>(way)) != nullptr;
}

}  // namespace

block_reader block_reader_of(sample_way way)
{
#if defined(SUITE_SIMD_X86)
    switch (way) {
    case SAMPLE_SSE2:
        return read_blocks_sse2;
    case SAMPLE_AVX2:
        return read_blocks_avx2;
    case SAMPLE_AVX512:
        return read_blocks_avx512;
    case SAMPLE_BYTES:
        break;
    }
#else
    (void)way;
#endif
    return nullptr;
}

bool can_read_samples_by(sample_way way)
{
    return host_runs_way(way, NEEDS, is_built_in);
}

sample_way chosen_sample_way()
{
    return static_cast<sample_way>(widest_chosen_way(SAMPLE_WAYS, NEEDS, is_built_in));
}

const char* sample_way_name(sample_way way)
{
    const char* const NAMES[SAMPLE_WAYS] = {"bytes", "sse2", "avx2", "avx512"};
    return NAMES[way];
}

int read_samples_by(sample_way way, unsigned char* samples, std::FILE* in, bool* failed)
{
    return read_samples_with(block_reader_of(way), samples, in, failed);
}

int read_samples(unsigned char* samples, std::FILE* in, bool* failed)
{
    return read_samples_by(chosen_sample_way(), samples, in, failed);
}
