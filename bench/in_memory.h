// What the in-memory benchmarks of the filters share: one file held in
// memory, and each way that this processor has timed over it, from the
// widest to the portable one, best of five, with a check that every way
// wrote as much. Start-up and the kernel's copies do not count here.
#ifndef BENCH_IN_MEMORY_H
#define BENCH_IN_MEMORY_H

#include <cstdio>
#include <vector>

#include "bench/best_of.h"
#include "os/file_io.h"
#include "simd/cpu_features.h"

// The program's main: argv[1] is the file; `ways` the program's table of
// ways, and `run_all(level, text)` filters the whole text by the way of that
// level and returns the bytes written.
template <class Fn, class RunAll>
int time_ways_in_memory(int argc, char** argv, const char* program, const way_table<Fn>& ways, RunAll run_all)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> text;
    unsigned char block[READ_BLOCK];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
        text.insert(text.end(), block, block + n);
    std::fclose(f);

    double mb = static_cast<double>(text.size()) / 1e6;
    std::printf("%s in memory: %.0f MB, best of 5\n", program, mb);
    long first_bytes = -1;
    for (int w = SIMD_LEVELS - 1; w >= 0; w--) {
        if (!host_runs_way(ways, w))
            continue;
        long bytes = 0;
        double seconds = best_seconds(5, [&] { bytes = run_all(w, text); });
        std::printf("  %-34s %8.1f ms  %7.0f MB/s\n", ways.rows[w].name, seconds * 1e3, mb / seconds);
        if (first_bytes >= 0 && bytes != first_bytes) {
            std::fprintf(stderr, "the ways wrote different amounts: %ld and %ld\n", first_bytes, bytes);
            return 1;
        }
        first_bytes = bytes;
    }
    return 0;
}

#endif
