// Decimal integers in, one 8-bit sample each: the sample reader.
#ifndef SONIFEX_SAMPLES_H
#define SONIFEX_SAMPLES_H

#include <cstdio>

#include "simd/cpu_features.h"

constexpr int MAX_SAMPLES = 320000;  // 40 seconds at SAMPLE_RATE

// Reads whitespace-separated, optionally signed decimal integers from `in`
// and stores each modulo 256 in samples[0, n); returns n. Stops at the end
// of the input, after MAX_SAMPLES values (with a warning, reading nothing
// more), at a read error, or at the first attempt that finds no number. The
// last two print an error line and set *failed; the samples read before
// them are still the result.
//
// Plain stretches of input are read 64 bytes at a time where the processor
// can, in the widest way that it has; every way gives the same samples as
// the byte-at-a-time reading.
int read_samples(unsigned char* samples, std::FILE* in, bool* failed);

// The ways, a row for each level, for the tests and benchmarks that compare
// them; read_samples takes the row of chosen_way(SAMPLE_WAYS).
using sample_fn = int (*)(unsigned char* samples, std::FILE* in, bool* failed);
extern const way_table<sample_fn> SAMPLE_WAYS;

#endif
