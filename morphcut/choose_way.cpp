// The one place that chooses how to cut: the widest of the ways
// (morphcut/ways.h) that the processor has and that SUITE_SIMD allows.
#include "morphcut/ways.h"

int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return chosen_function(CUT_WAYS)(c, in, count, out);
}

const char* cut_way_name()
{
    return chosen_way_name(CUT_WAYS);
}
