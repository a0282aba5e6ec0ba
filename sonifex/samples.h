// Decimal integers in, 8-bit PCM WAV out.
#ifndef SONIFEX_SAMPLES_H
#define SONIFEX_SAMPLES_H

#include <cstdint>
#include <cstdio>

constexpr int MAX_SAMPLES = 320000;  // 40 seconds at SAMPLE_RATE
constexpr int SAMPLE_RATE = 8000;
constexpr int WAV_HEADER_SIZE = 44;

// Reads whitespace-separated, optionally signed decimal integers from `in`
// and stores each modulo 256 in samples[0, n); returns n. Stops at the end
// of the input, after MAX_SAMPLES values (with a warning, reading nothing
// more), at a read error, or at the first attempt that finds no number. The
// last two print an error line and set *failed; the samples read before
// them are still the result.
//
// Plain stretches of input are read a block at a time where the processor
// can; every way gives the same samples. `path` names the widest way that
// may be taken, for the tests that compare them: the best this processor
// has, AVX2 at most, SSE2 at most, or every byte on its own.
enum read_path { PATH_BEST, PATH_AVX2, PATH_SSE2, PATH_BYTES };
int read_samples(unsigned char* samples, std::FILE* in, bool* failed, read_path path = PATH_BEST);

// Four bytes, least significant first.
void write_u32(std::uint32_t value, std::FILE* out);

// The 44-byte header of a mono 8-bit PCM file of `count` samples.
void write_wav_header(int count, std::FILE* out);

#endif
