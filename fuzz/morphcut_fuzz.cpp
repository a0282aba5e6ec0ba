// Random bytes through every way of the cutter that the host can run, cut
// into random pieces, must give exactly the bytes of the plain rules over
// the whole input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_bytes.h"
#include "morphcut/cut_plain.h"
#include "morphcut/ways.h"

namespace {

std::string finished(cutter* c, std::string got)
{
    std::vector<unsigned char> out(CUT_FINISH_MAX);
    int n = finish_cut(c, out.data());
    return got.append(out.begin(), out.begin() + n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // The first four bytes choose the piece sizes; the rest is the input.
    std::uint32_t seed = take_number(&data, &size, 4);
    std::vector<unsigned char> text(data, data + size);
    const int count = static_cast<int>(text.size());

    cutter plain;
    std::vector<unsigned char> whole(static_cast<std::size_t>(cut_output_bound(count)));
    int n = cut_text_plain(&plain, text.data(), count, whole.data());
    std::string expected = finished(&plain, std::string(whole.begin(), whole.begin() + n));

    for (int way = 0; way < SIMD_LEVELS; way++) {
        if (!host_runs_way(CUT_WAYS, way))
            continue;
        cutter c;
        std::string got;
        int done = 0;
        std::uint32_t rng = seed;
        while (done < count) {
            rng = rng * 1103515245u + 12345u;
            int piece = static_cast<int>((rng >> 16) % 300);
            if (piece > count - done)
                piece = count - done;
            // Exact-size heap copies, so that any access past them is caught.
            std::vector<unsigned char> in(text.begin() + done, text.begin() + done + piece);
            std::vector<unsigned char> out(static_cast<std::size_t>(cut_output_bound(piece)));
            int k = CUT_WAYS.rows[way].function(&c, in.data(), piece, out.data());
            got.append(out.begin(), out.begin() + k);
            done += piece;
        }
        if (finished(&c, got) != expected)
            std::abort();
    }
    return 0;
}
