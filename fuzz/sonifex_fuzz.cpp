// Random bytes through the real sample reader, each of its ways that the
// host can run, checked value by value against a plain reading of the same
// syntax, with the place and the bytes of a value that is no number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/file_in_pieces.h"
#include "sonifex/samples.h"
#include "sonifex/ways.h"
#include "tests/sample_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static unsigned char samples[MAX_SAMPLES];
    static const int in = scratch_file();
    reference_reading expected = reference_samples(data, size);
    put_file(in, std::string(reinterpret_cast<const char*>(data), size));

    for (int way = 0; way < SIMD_LEVELS; way++) {
        if (!host_runs_way(SAMPLE_WAYS, way))
            continue;
        if (lseek(in, 0, SEEK_SET) != 0)
            std::abort();
        sample_reading got = SAMPLE_WAYS.rows[way].function(samples, in);
        bool failed = got.stop == SAMPLES_AT_BAD_VALUE;
        if (failed != expected.failed || got.count != static_cast<int>(expected.samples.size()))
            std::abort();
        if (failed && (got.line != expected.line || got.column != expected.column ||
                       std::vector<unsigned char>(got.met, got.met + got.met_count) != expected.met))
            std::abort();
        for (int k = 0; k < got.count; k++) {
            if (samples[k] != expected.samples[static_cast<std::size_t>(k)])
                std::abort();
        }
    }
    return 0;
}
