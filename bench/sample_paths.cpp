// In-process speed of each way of reading samples that this processor has,
// on one file read again and again from the page cache, from the widest way
// to the portable one, and then the byte-at-a-time reading on its own, which
// they all fall back on. Start-up and the WAV file do not count here; the
// copy from the page cache does, as it does in a run.
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "bench/best_of.h"
#include "sonifex/reader.h"
#include "sonifex/samples.h"
#include "sonifex/ways.h"

namespace {

unsigned char samples[MAX_SAMPLES];

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_paths FILE\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    if (in < 0) {
        std::perror(argv[1]);
        return 1;
    }
    int first_count = -1;
    auto time_reading = [&](const char* name, sample_fn read) {
        int count = 0;
        double seconds = best_seconds(50, [&] {
            lseek(in, 0, SEEK_SET);
            count = read(samples, in).count;
        });
        std::printf("  %-34s %8.3f ms  %6.0f values/us\n", name, seconds * 1e3, count / seconds / 1e6);
        if (first_count >= 0 && count != first_count) {
            std::fprintf(stderr, "the ways read different numbers of values: %d and %d\n", first_count, count);
            return false;
        }
        first_count = count;
        return true;
    };
    for (int way = SIMD_LEVELS - 1; way >= 0; way--) {
        if (host_runs_way(SAMPLE_WAYS, way) && !time_reading(SAMPLE_WAYS.rows[way].name, SAMPLE_WAYS.rows[way].function))
            return 1;
    }
    if (!time_reading("bytes alone", read_samples_bytes))
        return 1;
    close(in);
    return 0;
}
