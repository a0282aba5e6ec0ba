// In-memory speed of each way through the run filter that this processor
// has, on one file held in memory.
#include <vector>

#include "in_memory.h"
#include "sift.h"

namespace {

constexpr int SLICE = RUN_BUFFER_SIZE / 2;

// Sifts the whole text in the program's slices; returns the bytes written.
long sift_all(sift_way way, const std::vector<unsigned char>& text)
{
    static unsigned char out[sift_output_bound(SLICE)];
    run_state state = RUN_STATE_START;
    long total = 0;
    for (std::size_t done = 0; done < text.size(); done += SLICE) {
        int n = static_cast<int>(text.size() - done < SLICE ? text.size() - done : SLICE);
        total += sift_runs_by(way, &state, text.data() + done, n, out);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    return time_ways_in_memory(
        argc, argv, "runsift", SIFT_WAYS, [](int w) { return can_sift_by(static_cast<sift_way>(w)); },
        [](int w) { return sift_way_name(static_cast<sift_way>(w)); },
        [](int w, const std::vector<unsigned char>& text) { return sift_all(static_cast<sift_way>(w), text); });
}
