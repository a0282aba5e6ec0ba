// What every way of reading samples shares: where it stands in the input,
// and the one thing a block way does, read whole plain 64-byte blocks.
//
// The byte-at-a-time reader (read_bytes.cpp) is the reading that every way
// must equal. It reads the input a buffer at a time and hands each plain
// stretch of it to a block way, which reads as many values as it can and
// gives back where it stopped: at the start of a value, or of anything out
// of the ordinary (a byte that belongs to no value, a sign without a digit,
// a value longer than a block, the sample limit near), which the byte
// reader then reads and, where it must, reports.
#ifndef SONIFEX_READER_H
#define SONIFEX_READER_H

#include <cstdint>

#include "simd/block.h"
#include "simd/byte_words.h"
#include "sonifex/samples.h"

// Where we are, for the message that names a byte that is no number. Line
// ends only ever appear between values, so counting them while skipping
// white space is enough.
struct place {
    long line = 1;
    long long line_start = 0;  // offset in the input of the line's first byte
};

// Reads whole plain blocks of data[p, end) while they lie before end, their
// values into samples from *count on, and counts their lines into *at;
// `offset` is p's offset in the input. Returns where it stopped, never
// inside a value: p itself when the first block is no plain input.
using block_reader = const unsigned char* (*)(const unsigned char* p, const unsigned char* end, long long offset,
                                              unsigned char* samples, int* count, place* at);

// The byte-at-a-time reading, with a block way beside it (nullptr: none).
sample_reading read_samples_with(block_reader blocks, unsigned char* samples, int fd);

// The byte-at-a-time reading alone (read_bytes.cpp), which every way
// (sonifex/ways.h) reads beside its block way.
sample_reading read_samples_bytes(unsigned char* samples, int fd);

// The lines that a block ends (one bit a byte at `offset` on).
inline void count_lines(std::uint64_t line_ends, long long offset, place* at)
{
    if (line_ends != 0) {
        at->line += count_bits(line_ends);
        at->line_start = offset + (63 - __builtin_clzll(line_ends)) + 1;
    }
}

// Whether a block is input that a block way reads: every byte of a value or
// white space, and every sign followed by a digit (a sign in the last byte
// may have its digit in the next block).
inline bool is_plain_block(std::uint64_t digit, std::uint64_t space, std::uint64_t sign)
{
    const std::uint64_t last = std::uint64_t{1} << (SCAN_BLOCK - 1);
    return (digit | space | sign) == ~std::uint64_t{0} && (sign & ~(digit >> 1) & ~last) == 0;
}

// Whether a block's values, at most SCAN_BLOCK / 2 of them, and what the way's
// stores write past them, `past` bytes, stay below the sample limit after
// the `count` samples read so far: the byte-wise reader stops exactly at the
// limit, with its warning.
inline bool clear_of_limit(int count, int past)
{
    return count + SCAN_BLOCK / 2 + past < MAX_SAMPLES;
}

// Of a block's digits (a bit a byte): where values start and end.
inline std::uint64_t value_firsts(std::uint64_t digit)
{
    return digit & ~(digit << 1);
}

inline std::uint64_t value_lasts(std::uint64_t digit)
{
    return digit & ~(digit >> 1);
}

// Those of `ends` whose values follow a minus sign: adding the bit of each
// such value's first digit to the digit mask carries through the value and
// clears it.
inline std::uint64_t negative_ends_of(std::uint64_t ends, std::uint64_t digit, std::uint64_t firsts,
                                      std::uint64_t minus)
{
    return ends & ~(digit + (firsts & (minus << 1)));
}

inline bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

#endif
