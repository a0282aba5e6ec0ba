// Random bytes through the real sample reader, each of its ways that the
// host can run, checked value by value against a plain reading of the same
// syntax.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sonifex/samples.h"
#include "tests/sample_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static unsigned char samples[MAX_SAMPLES];
    reference_reading expected = reference_samples(data, size);

    for (int way = 0; way < SIMD_LEVELS; way++) {
        if (!host_runs_way(SAMPLE_WAYS, way))
            continue;
        std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (in == nullptr)
            return 0;  // fmemopen refuses an empty buffer on some C libraries
        bool failed = false;
        int count = SAMPLE_WAYS.rows[way].function(samples, in, &failed);
        std::fclose(in);

        if (failed != expected.failed || count != static_cast<int>(expected.samples.size()))
            std::abort();
        for (int k = 0; k < count; k++) {
            if (samples[k] != expected.samples[static_cast<std::size_t>(k)])
                std::abort();
        }
    }
    return 0;
}
