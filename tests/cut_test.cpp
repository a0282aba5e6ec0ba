// The cutter's block ways against its plain rules, and the plain rules
// against chattora's own splitter: the same bytes for every split of the
// input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chattora/morpheme_file.h"
#include "morphcut/cut_plain.h"
#include "morphcut/ways.h"
#include "tests/host_ways.h"

namespace {

// The ways that this host can run, and the plain rules, as -1.
std::vector<int> host_ways()
{
    std::vector<int> ways = host_levels(CUT_WAYS);
    ways.push_back(-1);
    return ways;
}

std::string way_name(int way)
{
    return way < 0 ? "plain" : CUT_WAYS.rows[way].name;
}

// Feeds `input` in pieces of the given sizes, the last piece taking the
// rest, each piece and its output in buffers of their own exact size, so
// that a read or write past them is caught under the sanitizers. With
// `stopped`, the cut stops before a marked line as the program's does, and
// *stopped tells where in the input (-1: nowhere).
std::string cut_in_pieces(int way, const std::string& input, const std::vector<int>& sizes, cutter* end = nullptr,
                          int* stopped = nullptr)
{
    cutter c;
    c.stop_at_marked = stopped != nullptr;
    std::string result;
    std::size_t done = 0;
    if (stopped != nullptr)
        *stopped = -1;  // an empty input stops nowhere
    for (std::size_t k = 0; done < input.size() && c.stopped_at < 0; k++) {
        std::size_t size = k < sizes.size() ? static_cast<std::size_t>(sizes[k]) : input.size() - done;
        if (size > input.size() - done)
            size = input.size() - done;
        std::vector<unsigned char> piece(input.begin() + static_cast<long>(done),
                                         input.begin() + static_cast<long>(done + size));
        std::vector<unsigned char> out(static_cast<std::size_t>(cut_output_bound(static_cast<int>(size))));
        int n = way < 0 ? cut_text_plain(&c, piece.data(), static_cast<int>(size), out.data())
                        : CUT_WAYS.rows[way].function(&c, piece.data(), static_cast<int>(size), out.data());
        result.append(out.begin(), out.begin() + n);
        if (stopped != nullptr)
            *stopped = c.stopped_at >= 0 ? static_cast<int>(done) + c.stopped_at : -1;
        done += size;
    }
    if (end != nullptr)
        *end = c;
    if (stopped != nullptr)
        return result;  // as far as the cut went: the input's end is not cut
    std::vector<unsigned char> out(CUT_FINISH_MAX);
    int n = finish_cut(&c, out.data());
    return result.append(out.begin(), out.begin() + n);
}

// Bytes drawn mostly from the ones that matter: line ends, lead bytes of
// every kind, the trail bytes of katakana and of the marks, range edges.
std::string random_text(std::mt19937& rng, std::size_t length, bool line_ends)
{
    static const unsigned char interesting[] = {
        0x0A, 0x0D, 0x20, 0x27, 0x28, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x5B, 0x7F, 0x80, 0x81,
        0x82, 0x83, 0x87, 0x88, 0x96, 0x97, 0x9F, 0xA0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE3, 0xEF, 0xF0, 0xF4, 0xF5, 0xFC};
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> any(1, 255);
    std::uniform_int_distribution<std::size_t> which(0, sizeof interesting - 1);
    std::string s;
    while (s.size() < length) {
        char b = static_cast<char>(pick(rng) < 70 ? interesting[which(rng)] : any(rng));
        if (b != '\n' || line_ends)
            s += b;
    }
    return s;
}

const std::vector<int> WHOLE = {};

TEST(Cut, PlainRulesCutEachLineAsChattorasSplitter)
{
    std::mt19937 rng(7);
    std::string input;
    std::string expected;
    for (int line = 0; line < 300; line++) {
        std::string text = random_text(rng, std::uniform_int_distribution<std::size_t>(0, TEXT_SIZE - 1)(rng), false);
        std::vector<unsigned char> terminated(text.begin(), text.end());
        terminated.push_back(0);
        std::vector<unsigned char> out(APPEND_MAX);
        int n = closed_text_morphemes(terminated.data(), out.data());
        expected.append(out.begin(), out.begin() + n);
        input += text + (line % 50 == 49 ? "" : "\n");  // now and then a line goes on in the next
        if (line % 50 == 49) {
            ASSERT_EQ(cut_in_pieces(-1, input, WHOLE), expected) << "line " << line;
            input.clear();
            expected.clear();
        }
    }
}

TEST(Cut, RandomTextInRandomPiecesMatchesThePlainRules)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; round++) {
        std::string input = random_text(rng, std::uniform_int_distribution<std::size_t>(0, 700)(rng), true);
        std::string expected = cut_in_pieces(-1, input, WHOLE);
        std::vector<int> sizes;
        for (int k = 0; k < 6; k++)
            sizes.push_back(std::uniform_int_distribution<int>(0, 130)(rng));
        for (int way : host_ways()) {
            ASSERT_EQ(cut_in_pieces(way, input, WHOLE), expected) << way_name(way) << ", round " << round;
            ASSERT_EQ(cut_in_pieces(way, input, sizes), expected) << way_name(way) << ", round " << round;
        }
    }
}

// What the cutter tells of lines that might be UTF-8 (a line whose first
// byte of 0x80 or above leads UTF-8 is marked) and the lines it counts: the
// same by every way, for every split, as by the plain rules.
TEST(Cut, TheMarksAndTheLinesAsThePlainRulesTellThem)
{
    std::mt19937 rng(321);
    for (int round = 0; round < 400; round++) {
        std::string input = random_text(rng, std::uniform_int_distribution<std::size_t>(0, 400)(rng), true);
        cutter plain;
        cut_in_pieces(-1, input, WHOLE, &plain);
        std::vector<int> sizes;
        for (int k = 0; k < 4; k++)
            sizes.push_back(std::uniform_int_distribution<int>(0, 130)(rng));
        for (int way : host_ways()) {
            for (const std::vector<int>& split : {WHOLE, sizes}) {
                cutter got;
                cut_in_pieces(way, input, split, &got);
                ASSERT_EQ(got.marked, plain.marked) << way_name(way) << ", round " << round;
                ASSERT_EQ(got.lines, plain.lines) << way_name(way) << ", round " << round;
                ASSERT_EQ(got.line_plain, plain.line_plain) << way_name(way) << ", round " << round;
            }
        }
    }
    // and the rules themselves: a mark exactly where a line's first byte of
    // 0x80 or above leads UTF-8, wherever it stands in a block
    for (unsigned first : {0x81u, 0x8Au, 0xA1u, 0xC1u, 0xC2u, 0xE3u, 0xEFu, 0xF4u, 0xF5u}) {
        for (int at = 0; at < 130; at++) {
            std::string input = std::string(static_cast<std::size_t>(at), 'a') + "\n" + std::string(5, 'b') +
                                static_cast<char>(first) + "\x8A\xBF\xE3\x81\x82\n";
            for (int way : host_ways()) {
                cutter got;
                cut_in_pieces(way, input, WHOLE, &got);
                ASSERT_EQ(got.marked, first >= 0xC2 && first <= 0xF4 ? 1u : 0u) << way_name(way) << " " << first << " at " << at;
                ASSERT_EQ(got.lines, 2);
            }
        }
    }
}

// Where the cut stops when the cutter asks it to: right before the first
// byte of 0x80 or above of a line that leads UTF-8 (-1: none).
int first_marked_byte(const std::string& input)
{
    bool plain = true;
    for (std::size_t i = 0; i < input.size(); i++) {
        unsigned char b = static_cast<unsigned char>(input[i]);
        if (b == '\n') {
            plain = true;
        } else if (b >= 0x80 && plain) {
            if (leads_utf8(b))
                return static_cast<int>(i);
            plain = false;
        }
    }
    return -1;
}

// A cut that stops before a marked line writes what the whole cut writes
// before that line's first byte of 0x80 or above, by every way, for every
// split, wherever that byte stands in a block.
TEST(Cut, StopsRightBeforeTheFirstMarkedLine)
{
    std::mt19937 rng(99);
    std::vector<std::string> inputs = {""};
    for (int round = 0; round < 300; round++)
        inputs.push_back(random_text(rng, std::uniform_int_distribution<std::size_t>(0, 400)(rng), true));
    for (int at = 0; at < 130; at++)
        inputs.push_back(std::string(static_cast<std::size_t>(at), 'a') + "\x8A\xBF\n" + std::string(5, 'b') +
                         "\xE3\x81\x82\x8A\xBF\n\x8A\xBF");
    for (std::size_t k = 0; k < inputs.size(); k++) {
        const std::string& input = inputs[k];
        const int marked = first_marked_byte(input);
        std::string before = marked < 0 ? input : input.substr(0, static_cast<std::size_t>(marked));
        cutter c;
        std::vector<unsigned char> in(before.begin(), before.end());
        std::vector<unsigned char> out(static_cast<std::size_t>(cut_output_bound(static_cast<int>(in.size()))));
        int n = cut_text_plain(&c, in.data(), static_cast<int>(in.size()), out.data());
        const std::string expected(out.begin(), out.begin() + n);
        std::vector<int> sizes;
        for (int j = 0; j < 4; j++)
            sizes.push_back(std::uniform_int_distribution<int>(0, 130)(rng));
        for (int way : host_ways()) {
            for (const std::vector<int>& split : {WHOLE, sizes}) {
                int stopped = -2;
                ASSERT_EQ(cut_in_pieces(way, input, split, nullptr, &stopped), expected) << way_name(way) << ", input " << k;
                ASSERT_EQ(stopped, marked) << way_name(way) << ", input " << k;
            }
        }
    }
}

// Long runs of lead bytes decide where pairs start by their parity; they
// must come out right when they cross the 64-byte blocks.
TEST(Cut, LeadRunsAcrossBlocksMatchThePlainRules)
{
    for (int run = 1; run <= 140; run++) {
        for (int offset = 0; offset < 3; offset++) {
            std::string input(static_cast<std::size_t>(offset), 'a');
            input += std::string(static_cast<std::size_t>(run), '\x81');
            input += "\x41\x83\x41" "b\x83\x5B\x81\x5B\x8A\xBF\n";
            input = input + input + input;
            std::string expected = cut_in_pieces(-1, input, WHOLE);
            for (int way : host_ways())
                ASSERT_EQ(cut_in_pieces(way, input, WHOLE), expected) << way_name(way) << " " << run << " " << offset;
        }
    }
}

// The bytes that the ways must treat apart (a line end, lone lead bytes of
// every kind, a lead byte right before a line end, the marks, katakana at
// the edges of its trail bytes) at every place of three blocks inside mixed
// text, and at every place of a read: a read ends just before it, on it or
// after it.
TEST(Cut, SpecialBytesAtEveryPlaceOfABlockAndOfARead)
{
    std::string text;
    const char* words[] = {"\x8A\xBF\x8E\x9A", "\x83\x4A\x83\x69\x81\x5B", "\x82\xCC", " ab\n",
                           "\x81\x42", "\xB1\xB2", "\xE0\x40"};  // 漢字 カナー の ASCII 。 ｱｲ 漢
    for (int k = 0; text.size() < 400; k++)
        text += words[(k * 5 + k / 7) % 7];
    const std::string special[] = {"\n", "\x88", "\x80", "\x83", "\x81", "\x87", "\x9F", "\xE0", "\xEF",
                                   "\x8A\n", "\x81\x41", "\x81\x44", "\x81\x45", "\x83\x27", "\x83\x28",
                                   "\x83\x96", "\x83\x97", "\x88\x88\x88", "\n\n"};
    for (const std::string& bytes : special) {
        for (int at = 0; at < 3 * 64; at++) {
            std::string input = text.substr(0, static_cast<std::size_t>(at)) + bytes + text.substr(static_cast<std::size_t>(at));
            std::string expected = cut_in_pieces(-1, input, WHOLE);
            for (int way : host_ways()) {
                for (int read_end : {at - 1, at, at + 1}) {
                    std::vector<int> sizes = {read_end < 0 ? 0 : read_end};
                    ASSERT_EQ(cut_in_pieces(way, input, sizes), expected)
                        << way_name(way) << ": byte " << static_cast<int>(static_cast<unsigned char>(bytes[0]))
                        << " at " << at << ", a read ending at " << read_end;
                }
            }
        }
    }
}

TEST(Cut, ALeadByteAtTheVeryEndPairsWithTheZero)
{
    // 漢字 then a lone kanji lead: one morpheme with the zero, closed
    const std::string expected = std::string("\x8A\xBF\x8E\x9A\x8A\0", 6) + CORPUS_LINE_END;
    for (int way : host_ways()) {
        EXPECT_EQ(cut_in_pieces(way, "\x8A\xBF\x8E\x9A\x8A", WHOLE), expected) << way_name(way);
        EXPECT_EQ(cut_in_pieces(way, "\x8A\xBF\x8E\x9A\x8A", {5, 0}), expected) << way_name(way);
    }
}

}  // namespace
