// The suite's own choices that the tests and benchmarks build on, printed
// from their owners for this target, one "name value..." line each, so that
// no script restates a size or a list that the code may change.
#include <cstdio>

#include "morphcut/cut.h"
#include "morphcut/cut_pieces.h"
#include "os/file_io.h"
#include "pieces/file_pieces.h"
#include "runsift/sift_pieces.h"
#include "simd/block.h"
#include "simd/cpu_features.h"

int main()
{
    std::printf("levels");
    for (const char* name : SIMD_LEVEL_NAMES)
        std::printf(" %s", name);
    std::printf("\n");
    for (const simd_name& n : SIMD_NAMES)
        std::printf("level_of %s %d\n", n.name, static_cast<int>(n.level));
    std::printf("piece_size %d\n", PIECE_SIZE);
    std::printf("runsift_piece %d\n", sift_pieces::PIECE);
    std::printf("morphcut_piece %d\n", cut_pieces::PIECE);
    std::printf("bytes_a_thread %lld\n", BYTES_A_THREAD);
    std::printf("scan_block %d\n", SCAN_BLOCK);
    std::printf("cut_step %d\n", CUT_STEP);
    std::printf("read_block %d\n", READ_BLOCK);
    return std::fclose(stdout) == 0 ? 0 : 1;
}
