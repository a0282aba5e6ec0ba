// Decimal integers in, one 8-bit sample each: the sample reader.
#ifndef SONIFEX_SAMPLES_H
#define SONIFEX_SAMPLES_H

#include <cstdio>

constexpr int MAX_SAMPLES = 320000;  // 40 seconds at SAMPLE_RATE

// Reads whitespace-separated, optionally signed decimal integers from `in`
// and stores each modulo 256 in samples[0, n); returns n. Stops at the end
// of the input, after MAX_SAMPLES values (with a warning, reading nothing
// more), at a read error, or at the first attempt that finds no number. The
// last two print an error line and set *failed; the samples read before
// them are still the result.
//
// Plain stretches of input are read 64 bytes at a time where the processor
// can, in the widest of these ways that it has; every way gives the same
// samples as the byte-at-a-time reading.
enum sample_way { SAMPLE_BYTES, SAMPLE_SSE2, SAMPLE_AVX2, SAMPLE_AVX512 };
constexpr int SAMPLE_WAYS = 4;

int read_samples(unsigned char* samples, std::FILE* in, bool* failed);

// The way that read_samples takes on this host, as the processor and the
// environment (SUITE_SIMD) allow; whether a way is built in and the host
// can run it; its name.
sample_way chosen_sample_way();
bool can_read_samples_by(sample_way way);
const char* sample_way_name(sample_way way);

// The same reading by the given way, which the host must be able to run:
// for the tests and benchmarks that compare the ways.
int read_samples_by(sample_way way, unsigned char* samples, std::FILE* in, bool* failed);

#endif
