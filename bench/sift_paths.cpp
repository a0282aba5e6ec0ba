// In-memory speed of each way through the run filter that this processor
// has, on one file held in memory, from the widest to the portable one.
// Start-up and the kernel's copies do not count here.
#include <cstdio>
#include <vector>

#include "best_of.h"
#include "sift.h"

namespace {

constexpr int SLICE = RUN_BUFFER_SIZE / 2;

// Sifts the whole text in the program's slices; returns the bytes written.
long sift_all(sift_way way, const std::vector<unsigned char>& text, std::vector<unsigned char>& out)
{
    run_state state = RUN_STATE_START;
    long total = 0;
    for (std::size_t done = 0; done < text.size(); done += SLICE) {
        int n = static_cast<int>(text.size() - done < SLICE ? text.size() - done : SLICE);
        total += sift_runs_by(way, &state, text.data() + done, n, out.data());
    }
    return total;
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

    double mb = static_cast<double>(text.size()) / 1e6;
    std::printf("runsift in memory: %.0f MB, best of 5\n", mb);
    long first_bytes = -1;
    for (int w = SIFT_WAYS - 1; w >= 0; w--) {
        sift_way way = static_cast<sift_way>(w);
        if (!can_sift_by(way))
            continue;
        long bytes = 0;
        double seconds = best_seconds(5, [&] { bytes = sift_all(way, text, out); });
        std::printf("  %-34s %8.1f ms  %7.0f MB/s\n", sift_way_name(way), seconds * 1e3, mb / seconds);
        if (first_bytes >= 0 && bytes != first_bytes) {
            std::fprintf(stderr, "the ways wrote different amounts: %ld and %ld\n", first_bytes, bytes);
            return 1;
        }
        first_bytes = bytes;
    }
    return 0;
}
