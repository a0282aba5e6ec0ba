// In-memory speed of each way through morphcut's cutter that this processor
// has, on one file held in memory.
#include <vector>

#include "bench/in_memory.h"
#include "morphcut/cut_plain.h"
#include "morphcut/ways.h"

namespace {

// Cuts the whole text in the program's steps; returns the bytes written.
long cut_all(int way, const std::vector<unsigned char>& text)
{
    static unsigned char out[cut_output_bound(CUT_STEP)];
    cutter c;
    long total = 0;
    for (std::size_t done = 0; done < text.size(); done += CUT_STEP) {
        int n = static_cast<int>(text.size() - done < CUT_STEP ? text.size() - done : CUT_STEP);
        total += CUT_WAYS.rows[way].function(&c, text.data() + done, n, out);
    }
    return total + finish_cut(&c, out);
}

}  // namespace

int main(int argc, char** argv)
{
    return time_ways_in_memory(
        argc, argv, "morphcut", CUT_WAYS, [](int w, const std::vector<unsigned char>& text) { return cut_all(w, text); });
}
