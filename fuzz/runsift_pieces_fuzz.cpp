// Random bytes as a regular file, sifted in pieces of a random size on a
// random number of threads, must give exactly the bytes of the plain
// whole-input computation: every edge of a piece falls somewhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/file_in_pieces.h"
#include "fuzz/sift_modes.h"
#include "runsift/sift_pieces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int in = scratch_file();
    static const int out = scratch_file();
    if (size < 3)
        return 0;
    piece_choice pieces_of = choose_pieces(&data, &size);
    const sift_mode mode = take_sift_mode(&data, &size);
    std::string input(reinterpret_cast<const char*>(data), size);
    put_file(in, input);
    put_file(out, "");

    run_state state;
    state.mode = mode;
    sift_pieces pieces;
    pieces.state = &state;
    pieces.out_fd = out;
    int read_error = 0;
    work_in_pieces(pieces, in, 0, static_cast<long long>(input.size()), pieces_of.threads, &read_error, pieces_of.size);
    unsigned char end[FINISH_MAX];
    int n = finish_runs(&state, end);
    std::string got = file_bytes(out) + std::string(reinterpret_cast<const char*>(end), static_cast<std::size_t>(n));
    if (read_error != 0 || pieces.write_error != 0 || got != reference_in_mode(input, mode))
        std::abort();
    return 0;
}
