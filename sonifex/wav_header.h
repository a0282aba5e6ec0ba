// The header of an 8-bit mono PCM WAV file.
#ifndef SONIFEX_WAV_HEADER_H
#define SONIFEX_WAV_HEADER_H

#include <cstdint>

constexpr int SAMPLE_RATE = 8000;  // samples a second, unless the user names another
constexpr int MOST_SAMPLE_RATE = 1000000;
constexpr int WAV_HEADER_SIZE = 44;

// The header's bytes, as they are written.
struct wav_header {
    unsigned char bytes[WAV_HEADER_SIZE] = {};
    int length = 0;
};

// Four bytes, least significant first.
void write_u32(std::uint32_t value, wav_header* out);

// The 44-byte header of a mono 8-bit PCM file of `count` samples, `rate`
// a second.
void write_wav_header(int count, std::uint32_t rate, wav_header* out);

#endif
