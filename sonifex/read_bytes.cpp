// The byte-at-a-time reading of the values, which every way must equal,
// and the loop that reads the input a buffer at a time, handing each plain
// stretch to the block way and reading the rest itself.
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "os/file_io.h"
#include "os/interruptions.h"
#include "simd/byte_words.h"
#include "sonifex/reader.h"

namespace {

constexpr int PAD = 8;  // zero bytes after the data: digits are read 8 at a time
constexpr int END_OF_INPUT = -1;

// The input, a block at a time. Zero bytes stand after the block's data,
// neither white space nor digits, so the scanning loops stop there without
// testing the end; only then do they ask whether it is the end of the block.
struct byte_source {
    int fd = -1;
    unsigned char block[READ_BLOCK + PAD];
    const unsigned char* end = block;
    long long block_offset = 0;  // offset in the input of block[0]
    int read_error = 0;  // the errno of a read that failed; 0: none
    bool interrupted = false;
};

// What one read of the input gives: once it can be read, one read at a
// time, which never waits for more than it brings, so that an interruption
// while the input is awaited ends the reading. -1 after a read error, or
// the interruption.
long read_some(byte_source* src)
{
    long got = read_when_ready(src->fd, src->block, READ_BLOCK);
    if (got == READ_INTERRUPTED) {
        src->interrupted = true;
        return -1;
    }
    return got;
}

// Reads the next block; returns its start, or nullptr at the end of the
// input, after a read error or after an interruption.
const unsigned char* refill(byte_source* src)
{
    if (src->read_error != 0 || src->interrupted)
        return nullptr;
    src->block_offset += src->end - src->block;
    long got = read_some(src);
    if (got < 0) {
        if (!src->interrupted)
            src->read_error = errno != 0 ? errno : EIO;
        got = 0;
    }
    src->end = src->block + got;
    std::memset(src->block + got, 0, PAD);
    return got > 0 ? src->block : nullptr;
}

constexpr std::uint64_t ONES = BYTE_ONES;

// How many of the word's bytes, from the first, are ASCII digits.
inline int leading_digits(std::uint64_t word)
{
    // A digit byte has high nibble 3, and keeps it when 6 is added.
    std::uint64_t high = word & (0xF0 * ONES);
    std::uint64_t carried = ((word + 0x06 * ONES) & (0xF0 * ONES)) >> 4;
    std::uint64_t off = (high | carried) ^ (0x33 * ONES);  // zero bytes are digits
    std::uint64_t nonzero = (((off & (0x7F * ONES)) + 0x7F * ONES) | off) & (0x80 * ONES);
    return nonzero == 0 ? 8 : __builtin_ctzll(nonzero) / 8;
}

constexpr std::uint64_t HIGHS = BYTE_HIGHS;

// The high bit of each byte of w that is white space: a blank, or tab to
// carriage return.
inline std::uint64_t space_bytes(std::uint64_t w)
{
    std::uint64_t low = w & (0x7F * ONES);
    std::uint64_t from_tab = low + (0x80 - '\t') * ONES;     // high bit: at least '\t'
    std::uint64_t past_cr = low + (0x80 - '\r' - 1) * ONES;  // high bit: past '\r'
    std::uint64_t control = from_tab & ~past_cr & ~w & HIGHS;
    return bytes_equal(w, ' ') | control;
}

// Skips white space, eight bytes at a time; returns the next byte, or
// END_OF_INPUT with *p null. The padding after the data is no white space.
int skip_space(byte_source* src, const unsigned char** at_byte, place* at)
{
    const unsigned char* p = *at_byte;
    for (;;) {
        std::uint64_t w = load_first_low(p);
        std::uint64_t stops = ~space_bytes(w) & HIGHS;
        int k = stops == 0 ? 8 : __builtin_ctzll(stops) / 8;
        std::uint64_t skipped = k == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1;
        std::uint64_t line_ends = bytes_equal(w, '\n') & skipped;
        int lines = static_cast<int>(((line_ends >> 7) * ONES) >> 56);  // one bit a byte: add the bytes
        long long after_last = src->block_offset + (p - src->block) + (63 - __builtin_clzll(line_ends | 1)) / 8 + 1;
        at->line += lines;
        at->line_start = lines > 0 ? after_last : at->line_start;
        p += k;
        if (k == 8)
            continue;
        if (p < src->end || (p = refill(src)) == nullptr)
            break;
    }
    *at_byte = p;
    return p == nullptr ? END_OF_INPUT : *p;
}

// The byte after a sign; END_OF_INPUT with *p null at the end.
int next_byte(byte_source* src, const unsigned char** at_byte)
{
    const unsigned char* p = *at_byte + 1;
    if (p == src->end)
        p = refill(src);
    *at_byte = p;
    return p == nullptr ? END_OF_INPUT : *p;
}

// The value of `length` (1 to 8) digits that start the word, the first the
// most significant.
inline std::uint32_t digits_value(std::uint64_t word, int length)
{
    std::uint64_t digits = (word - '0' * ONES) << (8 * (8 - length));
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
    digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(digits);
}

constexpr std::uint32_t POWERS_OF_TEN[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The low eight bits of a decimal number follow from its digits alone, so
// the unsigned sum may wrap freely: 2^32 is a multiple of 256. Digits go 8
// at a time; the padding after the data ends a number like any non-digit.
unsigned read_digits(byte_source* src, const unsigned char** at_byte)
{
    const unsigned char* p = *at_byte;
    std::uint32_t value = 0;
    for (;;) {
        std::uint64_t word = load_first_low(p);
        int length = leading_digits(word);
        if (length > 0)
            value = value * POWERS_OF_TEN[length] + digits_value(word, length);
        p += length;
        if (length == 8)
            continue;
        if (p < src->end || (p = refill(src)) == nullptr)
            break;
    }
    *at_byte = p;
    return value;
}

// The values after the last one that fits stay unread; a file gets back
// what was read ahead of them (a pipe cannot, and needs nothing).
void give_back(byte_source* src, const unsigned char* p)
{
    if (p != nullptr && p < src->end)
        seek_file(src->fd, -static_cast<long long>(src->end - p), SEEK_CUR);
}

// An attempt at `start` of the input, on `at`'s line, that found no
// number: the bytes it met, a sign if it had one and the byte after.
void stop_at_bad_value(sample_reading* r, const place& at, long long start, int sign, int c)
{
    r->stop = SAMPLES_AT_BAD_VALUE;
    r->line = at.line;
    r->column = start - at.line_start + 1;
    r->met_count = 0;
    if (sign != 0)
        r->met[r->met_count++] = static_cast<unsigned char>(sign);
    r->met[r->met_count++] = static_cast<unsigned char>(c);
}

}  // namespace

sample_reading read_samples_with(block_reader blocks, unsigned char* samples, int fd)
{
    byte_source src;
    src.fd = fd;
    src.block[0] = 0;
    place at;
    const unsigned char* p = src.block;
    sample_reading r;

    int count = 0;
    for (;;) {
        if (blocks != nullptr)
            p = blocks(p, src.end, src.block_offset + (p - src.block), samples, &count, &at);
        int c = skip_space(&src, &p, &at);
        if (c == END_OF_INPUT)
            break;
        long long start = src.block_offset + (p - src.block);
        bool negative = c == '-';
        int sign = 0;
        if (c == '+' || c == '-') {
            sign = c;
            c = next_byte(&src, &p);
            if (c == END_OF_INPUT)
                break;  // a sign at the very end adds nothing
        }
        if (!is_digit(static_cast<unsigned char>(c))) {
            stop_at_bad_value(&r, at, start, sign, c);
            r.count = count;
            return r;
        }
        unsigned value = read_digits(&src, &p);
        if (p == nullptr && (src.read_error != 0 || src.interrupted))
            break;  // the read error or the interruption cut the number short: its digits are not its value
        samples[count++] = static_cast<unsigned char>(negative ? 0u - value : value);
        if (count == MAX_SAMPLES) {
            give_back(&src, p);
            r.count = count;
            r.stop = SAMPLES_AT_LIMIT;
            return r;
        }
        if (p == nullptr)
            break;
    }
    r.count = count;
    if (src.interrupted) {
        r.stop = SAMPLES_INTERRUPTED;
    } else if (src.read_error != 0) {
        r.stop = SAMPLES_AT_READ_ERROR;
        r.error = src.read_error;
    }
    return r;
}

sample_reading read_samples_bytes(unsigned char* samples, int fd)
{
    return read_samples_with(nullptr, samples, fd);
}
