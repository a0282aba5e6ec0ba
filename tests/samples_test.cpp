// Every way of reading samples against the plain byte-at-a-time reading:
// the same samples, the same failure and message, over input long enough
// to cross many blocks and the reader's buffer edges.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sample_reference.h"
#include "samples.h"
#include "work_dir.h"

namespace {

using ReadSamples = WorkDir;

const read_path PATHS[] = {PATH_BEST, PATH_AVX2, PATH_SSE2, PATH_BYTES};

struct reading {
    std::vector<unsigned char> samples;
    bool failed;
    std::string message;
    long position;  // where the input stands afterwards
};

// A file of its own in the test's own folder: the Windows tmpfile names
// files in a way that runs of the tests side by side share.
reading read_all(const std::string& input, read_path path)
{
    static unsigned char samples[MAX_SAMPLES];
    std::FILE* in = std::fopen("input.txt", "w+b");
    if (in == nullptr) {
        ADD_FAILURE() << "cannot make the input file";
        return {{}, true, "", -1};
    }
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    testing::internal::CaptureStderr();
    bool failed = false;
    int count = read_samples(samples, in, &failed, path);
    std::string message = testing::internal::GetCapturedStderr();
    long position = std::ftell(in);
    std::fclose(in);
    for (std::size_t at; (at = message.find("\r\n")) != std::string::npos;)
        message.erase(at, 1);  // stderr is a text stream on Windows
    return {std::vector<unsigned char>(samples, samples + count), failed, message, position};
}

// エラー　入力のL行C桁目が整数ではありません
std::string bad_value_message(long line, long column)
{
    return "\x83\x47\x83\x89\x81\x5B\x81\x40\x93\xFC\x97\xCD\x82\xCC" + std::to_string(line) + "\x8D\x73" +
           std::to_string(column) + "\x8C\x85\x96\xDA\x82\xAA\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8"
           "\x82\xDC\x82\xB9\x82\xF1\n";
}

void expect_every_path_reads_as_reference(const std::string& input)
{
    reference_reading expected =
        reference_samples(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::string expected_message = expected.failed ? bad_value_message(expected.line, expected.column) : "";
    for (read_path path : PATHS) {
        SCOPED_TRACE("path " + std::to_string(path));
        reading got = read_all(input, path);
        EXPECT_EQ(got.failed, expected.failed);
        EXPECT_EQ(got.message, expected_message);
        ASSERT_EQ(got.samples.size(), expected.samples.size());
        EXPECT_TRUE(got.samples == expected.samples);
    }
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
        expect_every_path_reads_as_reference(plain_text(seed, 200000));
    }
}

// A value that is no number, right before, at and after block and buffer
// edges, with plain input before it.
TEST_F(ReadSamples, BadValueNearEdges)
{
    const std::string bad[] = {"x", "+ ", "-\n", "+", "1x", "12-3"};
    const std::size_t starts[] = {62, 63, 64, 65, 127, 128, 65535, 65536, 65537, 131071};
    std::string before = plain_text(7, 140000);
    for (std::size_t start : starts) {
        for (const std::string& b : bad) {
            SCOPED_TRACE("at " + std::to_string(start) + ": " + b);
            // The value before it ends with a blank just before `start`.
            std::string input = before.substr(0, start - 1) + " " + b + " 5 6";
            expect_every_path_reads_as_reference(input);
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
        for (std::size_t start : {65530, 65535, 65536, 65537}) {
            for (const std::string& value : values) {
                SCOPED_TRACE(std::to_string(first) + " " + std::to_string(start) + " " + value);
                std::string input = std::string(static_cast<std::size_t>(first), '5') + " ";
                while (input.size() < start - 4)
                    input += "12 ";
                input += std::string(start - input.size(), ' ') + value + "5 -6\n";
                expect_every_path_reads_as_reference(input);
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
    reference_reading expected =
        reference_samples(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::size_t after_last = 0;
    for (int k = 0; k < MAX_SAMPLES; k++)
        after_last = input.find_first_of(" \n", after_last) + 1;
    for (read_path path : PATHS) {
        SCOPED_TRACE("path " + std::to_string(path));
        reading got = read_all(input, path);
        EXPECT_FALSE(got.failed);
        EXPECT_TRUE(got.samples == expected.samples);
        EXPECT_EQ(got.position, static_cast<long>(after_last - 1));
        // 警告：入力データ数が最大値に達しました
        EXPECT_EQ(got.message, "\x8C\x78\x8D\x90\x81\x46\x93\xFC\x97\xCD\x83\x66\x81\x5B\x83\x5E\x90\x94\x82\xAA"
                               "\x8D\xC5\x91\xE5\x92\x6C\x82\xC9\x92\x42\x82\xB5\x82\xDC\x82\xB5\x82\xBD\n");
    }
}

}  // namespace
