// The one place that chooses how to read: the widest of the ways
// (sonifex/ways.h) that the processor has and that SUITE_SIMD allows.
#include "sonifex/ways.h"

sample_reading read_samples(unsigned char* samples, int fd)
{
    return chosen_function(SAMPLE_WAYS)(samples, fd);
}

const char* sample_way_name()
{
    return chosen_way_name(SAMPLE_WAYS);
}
