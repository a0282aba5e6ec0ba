// In-memory speed of each way through the run filter, on one file held in
// memory: the fastest path that this processor has, and the portable one.
// Start-up and the kernel's copies do not count here.
#include <chrono>
#include <cstdio>
#include <vector>

#include "sift.h"

namespace {

using sift_fn = int (*)(run_state*, const unsigned char*, int, unsigned char*);

constexpr int SLICE = RUN_BUFFER_SIZE / 2;

double best_seconds(sift_fn sift, const std::vector<unsigned char>& text, std::vector<unsigned char>& out, long* written)
{
    double best = 1e9;
    for (int round = 0; round < 5; round++) {
        auto start = std::chrono::steady_clock::now();
        run_state state = RUN_STATE_START;
        long total = 0;
        for (std::size_t done = 0; done < text.size(); done += SLICE) {
            int n = static_cast<int>(text.size() - done < SLICE ? text.size() - done : SLICE);
            total += sift(&state, text.data() + done, n, out.data());
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = seconds < best ? seconds : best;
        *written = total;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sift_paths FILE\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> text;
    unsigned char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
        text.insert(text.end(), block, block + n);
    std::fclose(f);
    std::vector<unsigned char> out(static_cast<std::size_t>(sift_output_bound(SLICE)));

    long fast_bytes = 0, portable_bytes = 0;
    double fast = best_seconds(sift_runs, text, out, &fast_bytes);
    double portable = best_seconds(sift_runs_scalar, text, out, &portable_bytes);
    double mb = static_cast<double>(text.size()) / 1e6;
    std::printf("runsift in memory: %.0f MB, best of 5\n", mb);
    std::printf("  %-34s %8.1f ms  %7.0f MB/s\n", "fastest path on this processor", fast * 1e3, mb / fast);
    std::printf("  %-34s %8.1f ms  %7.0f MB/s\n", "portable path", portable * 1e3, mb / portable);
    if (fast_bytes != portable_bytes) {
        std::fprintf(stderr, "the paths wrote different amounts: %ld and %ld\n", fast_bytes, portable_bytes);
        return 1;
    }
    return 0;
}
