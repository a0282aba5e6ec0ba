// In-memory speed of each way through morphcut's cutter that this processor
// has, on one file held in memory, from the widest to the portable one.
// Start-up and the kernel's copies do not count here.
#include <cstdio>
#include <vector>

#include "best_of.h"
#include "cut.h"

namespace {

constexpr int PIECE = 16384;  // as the program cuts its reads

// Cuts the whole text in the program's pieces; returns the bytes written.
long cut_all(cut_way way, const std::vector<unsigned char>& text, std::vector<unsigned char>& out)
{
    cutter c = CUTTER_START;
    long total = 0;
    for (std::size_t done = 0; done < text.size(); done += PIECE) {
        int n = static_cast<int>(text.size() - done < PIECE ? text.size() - done : PIECE);
        total += cut_text_by(way, &c, text.data() + done, n, out.data());
    }
    return total + finish_cut(&c, out.data());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cut_paths FILE\n");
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
    std::vector<unsigned char> out(static_cast<std::size_t>(cut_output_bound(PIECE)));

    double mb = static_cast<double>(text.size()) / 1e6;
    std::printf("morphcut in memory: %.0f MB, best of 5\n", mb);
    long first_bytes = -1;
    for (int w = CUT_WAYS - 1; w >= 0; w--) {
        cut_way way = static_cast<cut_way>(w);
        if (!can_cut_by(way))
            continue;
        long bytes = 0;
        double seconds = best_seconds(5, [&] { bytes = cut_all(way, text, out); });
        std::printf("  %-34s %8.1f ms  %7.0f MB/s\n", cut_way_name(way), seconds * 1e3, mb / seconds);
        if (first_bytes >= 0 && bytes != first_bytes) {
            std::fprintf(stderr, "the ways wrote different amounts: %ld and %ld\n", first_bytes, bytes);
            return 1;
        }
        first_bytes = bytes;
    }
    return 0;
}
