// Every way of reading samples against the plain byte-at-a-time reading:
// the same samples, and the same stop at the same place, over input long
// enough to cross many blocks and the reader's buffer edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>

#include "os/file_io.h"
#include "simd/block.h"
#include "sonifex/reader.h"
#include "sonifex/samples.h"
#include "sonifex/ways.h"
#include "tests/host_ways.h"
#include "tests/sample_reference.h"
#include "tests/work_dir.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The input file of the running test, in the test's own folder: one file
// for all the inputs of a test, written over and cut to size each time.
// Making a file for each input costs much, most of all under Wine, and
// emptying one makes some file systems write it out.
int input_fd = -1;

class ReadSamples : public WorkDir {
protected:
    void SetUp() override
    {
        WorkDir::SetUp();
        input_fd = open("input.txt", O_RDWR | O_CREAT | O_TRUNC | OPEN_BINARY, 0666);
        ASSERT_GE(input_fd, 0);
    }

    void TearDown() override
    {
        close(input_fd);
        WorkDir::TearDown();
    }
};

constexpr std::size_t BLOCK = SCAN_BLOCK;  // the block of the vector ways
constexpr std::size_t READ = READ_BLOCK;   // the reader's buffer

// Bytes after the sample array that no way may touch.
constexpr std::size_t GUARD = 256;
constexpr unsigned char GUARD_BYTE = 0xA5;

struct reading {
    std::vector<unsigned char> samples;
    sample_reading result;
    long long position;  // where the input's descriptor stands afterwards, for whoever reads on
};

void put_input(const std::string& text)
{
    ASSERT_EQ(lseek(input_fd, 0, SEEK_SET), 0);
    ASSERT_EQ(write(input_fd, text.data(), static_cast<unsigned>(text.size())), static_cast<long>(text.size()));
#if defined(_WIN32)
    ASSERT_EQ(_chsize_s(input_fd, static_cast<long long>(text.size())), 0);
#else
    ASSERT_EQ(ftruncate(input_fd, static_cast<off_t>(text.size())), 0);
#endif
}

// The readings to hold against the plain rules: the byte-at-a-time reading
// that every way falls back on, and each way that this host can run.
struct reader {
    const char* name;
    sample_fn read;
};

std::vector<reader> readers()
{
    std::vector<reader> all = {{"bytes alone", read_samples_bytes}};
    for (int way : host_levels(SAMPLE_WAYS))
        all.push_back({SAMPLE_WAYS.rows[way].name, SAMPLE_WAYS.rows[way].function});
    return all;
}

// Reads the input from its start by one reader, into an array of exactly
// MAX_SAMPLES samples with guard bytes after it.
reading read_by(const reader& r)
{
    static std::vector<unsigned char> samples(MAX_SAMPLES + GUARD);
    std::fill(samples.begin() + MAX_SAMPLES, samples.end(), GUARD_BYTE);
    lseek(input_fd, 0, SEEK_SET);
    sample_reading result = r.read(samples.data(), input_fd);
    long long position = static_cast<long long>(lseek(input_fd, 0, SEEK_CUR));
    for (std::size_t k = MAX_SAMPLES; k < samples.size(); k++)
        EXPECT_EQ(samples[k], GUARD_BYTE) << "a write past the sample array, " << k - MAX_SAMPLES << " bytes past it";
    return {std::vector<unsigned char>(samples.begin(), samples.begin() + result.count), result, position};
}

// Every way that this host can run reads the input as the plain reading
// does: the same samples, and where it stopped; at the limit, the input
// left right after the last value kept. Returns false at the first way
// that does not, so that a loop of many inputs stops there.
bool every_way_reads_as(const std::string& text, const reference_reading& expected)
{
    const sample_stop stop = expected.failed                              ? SAMPLES_AT_BAD_VALUE
                             : expected.samples.size() == MAX_SAMPLES ? SAMPLES_AT_LIMIT
                                                                      : SAMPLES_AT_END;
    put_input(text);
    bool same = true;
    for (const reader& r : readers()) {
        SCOPED_TRACE(std::string("way ") + r.name);
        reading got = read_by(r);
        EXPECT_EQ(got.result.stop, stop);
        if (expected.failed) {
            EXPECT_EQ(got.result.line, expected.line);
            EXPECT_EQ(got.result.column, expected.column);
            EXPECT_EQ(std::vector<unsigned char>(got.result.met, got.result.met + got.result.met_count), expected.met);
        }
        EXPECT_EQ(got.samples.size(), expected.samples.size());
        EXPECT_TRUE(got.samples == expected.samples);
        if (expected.samples.size() == MAX_SAMPLES) {
            EXPECT_EQ(got.position, static_cast<long long>(expected.end));
        }
        same = same && !testing::Test::HasFailure();
    }
    return same;
}

bool every_way_reads_as_reference(const std::string& input)
{
    return every_way_reads_as(input, reference_samples(reinterpret_cast<const unsigned char*>(input.data()), input.size()));
}

// Plain input of every shape the block readers treat apart: short values,
// values of 9 to 20 digits, values longer than a block, signs, and white
// space of every kind in runs long and short.
std::string plain_text(unsigned seed, std::size_t size)
{
    std::mt19937 rng(seed);
    const char* spaces[] = {" ", "\n", "\r\n", "\t", "\v\f", "  \t ", "\n\n"};
    std::string text;
    while (text.size() < size) {
        if (rng() % 10 == 0)
            text += "+-"[rng() % 2];
        int roll = static_cast<int>(rng() % 100);
        int digits = roll < 60 ? 1 + static_cast<int>(rng() % 3)
                     : roll < 90 ? 9 + static_cast<int>(rng() % 12)
                                 : 60 + static_cast<int>(rng() % 80);
        for (int k = 0; k < digits; k++)
            text += static_cast<char>('0' + rng() % 10);
        text += rng() % 40 == 0 ? std::string(1 + rng() % 70, ' ') : spaces[rng() % 7];
    }
    return text;
}

TEST_F(ReadSamples, PlainInputOfEveryShape)
{
    for (unsigned seed = 1; seed <= 4; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        every_way_reads_as_reference(plain_text(seed, 200000));
    }
}

// A value that is no number, right before, at and after block and buffer
// edges, with plain input before it.
TEST_F(ReadSamples, BadValueNearEdges)
{
    const std::string bad[] = {"x", "+ ", "-\n", "+", "1x", "12-3"};
    const std::size_t starts[] = {BLOCK - 2, BLOCK - 1, BLOCK, BLOCK + 1, 2 * BLOCK - 1, 2 * BLOCK,
                                  READ - 1, READ, READ + 1, 2 * READ - 1};
    std::string before = plain_text(7, 2 * READ + 100);
    for (std::size_t start : starts) {
        for (const std::string& b : bad) {
            SCOPED_TRACE("at " + std::to_string(start) + ": " + b);
            // The value before it ends with a blank just before `start`.
            std::string input = before.substr(0, start - 1) + " " + b + " 5 6";
            every_way_reads_as_reference(input);
        }
    }
}

// A value across the reader's buffer edge, or one long enough to fill
// blocks, starting at each place relative to the blocks. The first value
// is read a byte at a time, so its length sets where the blocks fall.
TEST_F(ReadSamples, ValuesAcrossEdges)
{
    const std::string values[] = {"-123456789012", "+9", "-", "-" + std::string(150, '7'), std::string(130, '3')};
    for (int first : {1, 2, 7, 32, 33, 62, 63, 64}) {
        for (std::size_t start : {READ - 6, READ - 1, READ, READ + 1}) {
            for (const std::string& value : values) {
                SCOPED_TRACE(std::to_string(first) + " " + std::to_string(start) + " " + value);
                std::string input = std::string(static_cast<std::size_t>(first), '5') + " ";
                while (input.size() < start - 4)
                    input += "12 ";
                input += std::string(start - input.size(), ' ') + value + "5 -6\n";
                every_way_reads_as_reference(input);
            }
        }
    }
}

// At the limit the reader stops right after the last value it keeps, with
// the input standing there for whoever reads on.
TEST_F(ReadSamples, StopsExactlyAtTheLimit)
{
    std::string input;
    for (int k = 0; k < MAX_SAMPLES + 1000; k++)
        input += std::to_string(k % 300) + (k % 7 == 0 ? "\n" : " ");
    every_way_reads_as_reference(input);
}

// The limit falls at every place of a block, for blocks full of one-digit
// values (as many values as a block can hold) and for values that straddle
// the blocks' edges around it. No way may store a sample past the array.
TEST_F(ReadSamples, TheLimitAtEveryPlaceOfABlock)
{
    const std::string near_limit[] = {"7 ", "-1234567 "};
    for (const std::string& value : near_limit) {
        std::string values;
        for (int k = 0; k < MAX_SAMPLES - 200; k++)
            values += "1 ";
        for (int k = 0; k < 400; k++)
            values += k % 3 == 0 ? value : "3 ";
        // White space in front changes only where the input stands at the end.
        reference_reading expected =
            reference_samples(reinterpret_cast<const unsigned char*>(values.data()), values.size());
        for (std::size_t shift = 0; shift < BLOCK; shift++) {
            SCOPED_TRACE("values of the form " + value + ", shifted by " + std::to_string(shift));
            if (!every_way_reads_as(std::string(shift, ' ') + values, expected))
                return;
            expected.end++;
        }
    }
}

// Every byte value at every place of a block, deep inside plain input: a
// way that takes a byte for white space or for a digit when it is none, or
// the other way round, reads other samples than the plain reading.
TEST_F(ReadSamples, EveryByteAtEveryPlaceOfABlock)
{
    std::string plain;
    while (plain.size() < 8 * BLOCK)
        plain += "12 3 -45 +6 ";
    for (int byte = 0; byte < 256; byte++) {
        for (std::size_t at = 4 * BLOCK; at < 5 * BLOCK; at++) {
            std::string input = plain;
            input[at] = static_cast<char>(byte);
            SCOPED_TRACE("byte " + std::to_string(byte) + " at " + std::to_string(at));
            if (!every_way_reads_as_reference(input))
                return;
        }
    }
}

// A sign in the last byte of a block, and whatever may come after it in the
// next block, with plain input on to fill more blocks; a sign that ends the
// input. Where the blocks fall depends on the way and on what went before
// (the first value is read a byte at a time), so the sign is put at every
// place of a block, near the start and at the end of the reader's first
// 64 KiB buffer.
TEST_F(ReadSamples, ASignInTheLastByteOfABlock)
{
    std::string tail;
    while (tail.size() < 4 * BLOCK)
        tail += " 1 22";
    const std::vector<std::string> all = {"5" + tail, "12345678901" + tail, " 5" + tail, "x" + tail, "+5" + tail,
                                          "-" + tail, "\n5" + tail, ""};
    const std::vector<std::string> fewer = {"5" + tail, " 5" + tail, "x" + tail, ""};
    const struct {
        std::size_t base;
        const std::vector<std::string>& after;
    } places[] = {{BLOCK * 8, all}, {READ - BLOCK, fewer}};
    for (const auto& place : places) {
        for (std::size_t at = place.base; at < place.base + BLOCK; at++) {
            for (const char* sign : {"-", "+"}) {
                for (const std::string& next : place.after) {
                    std::string input;
                    while (input.size() < at)
                        input += "1 ";
                    input.resize(at);
                    input.back() = ' ';
                    input += sign + next;
                    SCOPED_TRACE(std::to_string(at) + ": " + sign + next.substr(0, 12));
                    if (!every_way_reads_as_reference(input))
                        return;
                }
            }
        }
    }
}

// A CR LF whose CR ends the reader's first 64 KiB buffer: one line end, and
// a fault after it names the right line and column.
TEST_F(ReadSamples, CrLfAcrossTheBufferEdge)
{
    std::string input;
    while (input.size() < 65535 - 3)
        input += "1\r\n";
    input.resize(65535, ' ');
    input += "\r\n7 x";
    ASSERT_EQ(input.substr(65535, 2), "\r\n");
    every_way_reads_as_reference(input);
}

}  // namespace
