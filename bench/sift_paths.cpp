// In-memory speed of each way through the run filter that this processor
// has, on one file held in memory.
#include <vector>

#include "bench/in_memory.h"
#include "runsift/sift_plain.h"
#include "runsift/ways.h"

namespace {

constexpr int SLICE = RUN_BUFFER_SIZE / 2;

// Sifts the whole text in the program's slices; returns the bytes written.
long sift_all(int way, const std::vector<unsigned char>& text)
{
    static unsigned char out[sift_output_bound(SLICE)];
    run_state state;
    long total = 0;
    for (std::size_t done = 0; done < text.size(); done += SLICE) {
        int n = static_cast<int>(text.size() - done < SLICE ? text.size() - done : SLICE);
        total += SIFT_WAYS.rows[way].function(&state, text.data() + done, n, out);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    return time_ways_in_memory(
        argc, argv, "runsift", SIFT_WAYS, [](int w, const std::vector<unsigned char>& text) { return sift_all(w, text); });
}
