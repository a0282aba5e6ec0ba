// Random bytes through every way of the filter that the host can run, cut
// into random pieces, must give exactly the bytes of the plain whole-input
// computation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_bytes.h"
#include "fuzz/sift_modes.h"
#include "runsift/sift_plain.h"
#include "runsift/ways.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    // The first four bytes choose the piece sizes, the next the mode; the
    // rest is the input.
    std::uint32_t seed = take_number(&data, &size, 4);
    const sift_mode mode = take_sift_mode(&data, &size);
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string expected = reference_in_mode(input, mode);

    const std::string& text = input;  // the ways stop at its first 0xFF themselves
    std::vector<unsigned char> out(static_cast<std::size_t>(sift_output_bound(static_cast<int>(text.size()))));
    for (int way = 0; way < SIMD_LEVELS; way++) {
        if (!host_runs_way(SIFT_WAYS, way))
            continue;
        run_state state;
        state.mode = mode;
        std::string got;
        std::size_t done = 0;
        std::uint32_t rng = seed;
        while (done < text.size() && state.ended_at < 0) {
            rng = rng * 1103515245u + 12345u;
            std::size_t piece = (rng >> 16) % 300;
            if (piece > text.size() - done)
                piece = text.size() - done;
            // An exact-size heap copy, so that any read past the piece is caught.
            std::vector<unsigned char> in(text.begin() + static_cast<long>(done),
                                          text.begin() + static_cast<long>(done + piece));
            int n = SIFT_WAYS.rows[way].function(&state, in.data(), static_cast<int>(piece), out.data());
            got.append(out.begin(), out.begin() + n);
            if (state.ended_at >= 0 && in[static_cast<std::size_t>(state.ended_at)] != END_MARKER)
                std::abort();
            done += piece;
        }
        int n = finish_runs(&state, out.data());  // as the program ends every input
        got.append(out.begin(), out.begin() + n);
        if (got != expected)
            std::abort();
    }
    return 0;
}
