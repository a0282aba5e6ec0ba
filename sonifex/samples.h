// Decimal integers in, one 8-bit sample each: the sample reader.
#ifndef SONIFEX_SAMPLES_H
#define SONIFEX_SAMPLES_H

#include "simd/cpu_features.h"

constexpr int MAX_SAMPLES = 320000;  // 40 seconds at 8000 a second; a count, whatever the rate

// Why the reading stopped.
enum sample_stop {
    SAMPLES_AT_END,         // the input ended
    SAMPLES_AT_LIMIT,       // MAX_SAMPLES values were read; the rest is left unread
    SAMPLES_AT_BAD_VALUE,   // an attempt found no number
    SAMPLES_AT_READ_ERROR,  // a read of the input failed
    SAMPLES_INTERRUPTED,    // a signal (Ctrl-C) came while the input was awaited
};

// What a reading did: the samples it stored, samples[0, count), and where
// it stopped.
struct sample_reading {
    int count = 0;
    sample_stop stop = SAMPLES_AT_END;
    long line = 0;           // of a bad value, from 1
    long long column = 0;    // its first byte's, in bytes from 1
    unsigned char met[2] = {0, 0};  // the bytes from its start to the one that is no digit: a sign and that byte, or that byte
    int met_count = 0;
    int error = 0;           // the errno of the read that failed
};

// Reads whitespace-separated, optionally signed decimal integers from the
// descriptor `fd` and stores each modulo 256 in samples[0, count). Stops at
// the end of the input, after MAX_SAMPLES values (reading nothing more, and
// giving a file back what was read past the last of them), at a read
// error, at an interruption while the input is awaited, or at the first
// attempt that finds no number; the samples read before are the result.
//
// Plain stretches of input are read 64 bytes at a time where the processor
// can, in the widest way that it has; every way gives the same samples as
// the byte-at-a-time reading.
sample_reading read_samples(unsigned char* samples, int fd);

// A way of reading (sonifex/ways.h).
using sample_fn = sample_reading (*)(unsigned char* samples, int fd);

// The name of the way that reads here, for --version.
const char* sample_way_name();

#endif
