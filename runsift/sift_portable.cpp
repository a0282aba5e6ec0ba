// The portable way: the lead bytes of a block found eight bytes at a time
// in 64-bit words, the same way on machines of either byte order.
#include "sift_words.h"

int sift_runs_words(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return sift_runs_by_words<lead_bytes>(state, in, count, out);
}
