// In-memory speed of each way through morphcut's cutter that this processor
// has, on one file held in memory.
#include <vector>

#include "cut.h"
#include "in_memory.h"

namespace {

constexpr int PIECE = 16384;  // as the program cuts its reads

// Cuts the whole text in the program's pieces; returns the bytes written.
long cut_all(cut_way way, const std::vector<unsigned char>& text)
{
    static unsigned char out[cut_output_bound(PIECE)];
    cutter c = CUTTER_START;
    long total = 0;
    for (std::size_t done = 0; done < text.size(); done += PIECE) {
        int n = static_cast<int>(text.size() - done < PIECE ? text.size() - done : PIECE);
        total += cut_text_by(way, &c, text.data() + done, n, out);
    }
    return total + finish_cut(&c, out);
}

}  // namespace

int main(int argc, char** argv)
{
    return time_ways_in_memory(
        argc, argv, "morphcut", CUT_WAYS, [](int w) { return can_cut_by(static_cast<cut_way>(w)); },
        [](int w) { return cut_way_name(static_cast<cut_way>(w)); },
        [](int w, const std::vector<unsigned char>& text) { return cut_all(static_cast<cut_way>(w), text); });
}
