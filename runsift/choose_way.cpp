// The one place that chooses how to sift: the widest of the ways
// (runsift/ways.h) that the processor has and that SUITE_SIMD allows.
#include "runsift/ways.h"

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return chosen_function(SIFT_WAYS)(state, in, count, out);
}

const char* sift_way_name()
{
    return chosen_way_name(SIFT_WAYS);
}
