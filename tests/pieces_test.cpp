// The run filter on a file in pieces, on several threads, against the plain
// reading of the whole file: the same bytes for every size of piece and
// every number of threads, with pieces small enough that their edges fall
// on every kind of place.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "runsift/sift_pieces.h"
#include "tests/run_reference.h"
#include "tests/work_dir.h"

namespace {


std::string reference(const std::string& input, const sift_mode& mode)
{
    return mode.whole ? reference_whole_runs(input, mode.kanji, mode.katakana) : reference_runs(input);
}

class Pieces : public WorkDir {
protected:
    // The file sifted from `from` on in pieces of `size` bytes on `threads`
    // threads, after a run that went through `before` (the bytes of an
    // earlier file), and the input's end: the whole output.
    std::string sift(const std::string& content, int size, int threads, const std::string& before = "",
                     long long* marker = nullptr, const sift_mode& mode = sift_mode())
    {
        write_file("in", content);
        int in = open("in", O_RDONLY | OPEN_BINARY);
        int out = open("out", O_WRONLY | O_CREAT | O_TRUNC | OPEN_BINARY, 0666);
        EXPECT_GE(in, 0);
        EXPECT_GE(out, 0);
        std::vector<unsigned char> head(before.begin(), before.end());
        std::vector<unsigned char> head_out(static_cast<std::size_t>(sift_output_bound(static_cast<int>(head.size()))));
        run_state state;
        state.mode = mode;
        std::string result(reinterpret_cast<const char*>(head_out.data()),
                           static_cast<std::size_t>(sift_runs(&state, head.data(), static_cast<int>(head.size()),
                                                              head_out.data())));
        unsigned char across[3];
        int written = 0;
        const int from = take_pair_across_files(&state, in, 0, across, &written);
        EXPECT_GE(from, 0);
        result.append(reinterpret_cast<const char*>(across), static_cast<std::size_t>(written));
        sift_pieces pieces;
        pieces.state = &state;
        pieces.out_fd = out;
        int read_error = 0;
        if (state.ended_at < 0 && !state.lead_pending)
            work_in_pieces(pieces, in, from, static_cast<long long>(content.size()), threads, &read_error, size);
        EXPECT_EQ(read_error, 0);
        EXPECT_EQ(pieces.write_error, 0);
        unsigned char end[FINISH_MAX];
        int n = finish_runs(&state, end);
        close(in);
        close(out);
        if (marker != nullptr)
            *marker = pieces.ended ? pieces.marker : -1;
        return result + read_file("out") + std::string(reinterpret_cast<const char*>(end), static_cast<std::size_t>(n));
    }
};

// Text of every kind, its bytes drawn mostly from the ones that matter:
// lead bytes of every range, the trail bytes of katakana and the long-vowel
// mark, single bytes, and long runs of lead bytes alone.
std::string random_text(std::mt19937& rng, std::size_t length, bool marker)
{
    static const char* pieces[] = {"\x8A\xBF", "\x8E\x9A", "\x83\x4A", "\x83\x69", "\x81\x5B", "\x82\xCC",
                                   "\x81\x42", "a",        "\n",       "\x88",     "\x80",     "\x83",
                                   "\xE0\x40", "\xB1",     "\x83\x28", "\x9F"};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof pieces / sizeof pieces[0] - 1);
    std::string s;
    while (s.size() < length) {
        if (rng() % 40 == 0)
            s += std::string(rng() % 12, '\x88');  // a stretch of lead bytes
        else
            s += pieces[pick(rng)];
    }
    if (marker)
        s[rng() % s.size()] = '\xFF';
    return s;
}

TEST_F(Pieces, EverySizeAndNumberOfThreadsGivesWhatOneRunGives)
{
    std::mt19937 rng(24);
    for (int round = 0; round < 30; round++) {
        std::string content = random_text(rng, 300 + rng() % 400, round % 3 == 0);
        for (const mode_case& m : all_sift_modes()) {
            std::string expected = reference(content, m.mode);
            for (int size : {1, 2, 3, 5, 8, 31, 64, 65, 200, 1000}) {
                for (int threads : {1, 2, 3}) {
                    ASSERT_EQ(sift(content, size, threads, "", nullptr, m.mode), expected)
                        << m.name << ", round " << round << ", pieces of " << size << ", " << threads << " threads";
                }
            }
        }
    }
}

// (case, content, size of the pieces): each edge of a piece at the place
// the case names
TEST_F(Pieces, TheEdgesThatMatter)
{
    const std::string kanji = "\x8A\xBF", kana = "\x83\x4A", hira = "\x82\xCC";
    const struct {
        const char* name;
        std::string content;
        int size;
    } cases[] = {
        {"a lead byte as a piece's last byte", std::string(7, 'a') + kanji + kanji + kana + kanji, 8},
        {"a run across an edge", kanji + kanji + kanji + kanji + kanji, 3},
        {"a class change exactly at an edge", kanji + kanji + kana + kana + hira + kana, 4},
        {"a pair of katakana right after a kanji run at an edge", kanji + kanji + kana + kana, 4},
        {"0xFF in the first piece", kanji + "\xFF" + kanji + kana + kanji + kana, 4},
        {"0xFF in a middle piece", kanji + kana + kanji + "\xFF" + kanji + kana, 3},
        {"0xFF in the last piece", kanji + kana + kanji + kana + "\xFF", 4},
        {"0xFF after a lone lead byte", kanji + kana + "\x8A\xFF" + kana, 4},
        {"lead bytes only", std::string(1001, '\x88'), 10},
        {"lead bytes only, one more", std::string(1002, '\x88'), 10},
        {"a stretch of lead bytes over many pieces", kanji + "a" + std::string(333, '\x9F') + "a" + kana, 16},
        {"shorter than a piece", kanji + kana, 100},
        {"a byte longer than a piece", kanji + kana + "a", 4},
        {"a single byte at a piece's start after a run", kanji + kanji + "a" + kanji, 4},
        {"a line end between two runs at an edge", kanji + kanji + "\n" + kanji + kana, 5},
        {"a lead byte alone in the last piece", kanji + "\x8A", 2},
        {"a counter and a mark at an edge", kanji + "\x83\x96" + "\x81\x58" + kana + "\x83\x95", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long long at_marker =
            c.content.find('\xFF') == std::string::npos ? -1 : static_cast<long long>(c.content.find('\xFF'));
        for (const mode_case& m : all_sift_modes()) {
            for (int threads : {1, 2, 4}) {
                long long marker = -1;
                EXPECT_EQ(sift(c.content, c.size, threads, "", &marker, m.mode), reference(c.content, m.mode))
                    << m.name << " " << threads;
                EXPECT_EQ(marker, at_marker);
            }
        }
    }
}

// The run and a pending lead byte come from the file before; the carry
// goes through a file that holds no pair.
TEST_F(Pieces, WhatCameBeforeCarriesOn)
{
    const std::string kanji = "\x8A\xBF", kana = "\x83\x4A";
    const struct {
        const char* name;
        std::string before, content;
    } cases[] = {
        {"a kanji run goes on", kanji + kanji, kanji + kana + kana},
        {"a katakana run meets kanji", kana, kanji + kanji + kana},
        {"a pair across the two files", kanji + "\x8A", "\xBF" + kana + kana + kanji},
        {"a file of single bytes only", kana, std::string(50, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const mode_case& m : all_sift_modes()) {
            for (int size : {1, 2, 5})
                EXPECT_EQ(sift(c.content, size, 3, c.before, nullptr, m.mode), reference(c.before + c.content, m.mode))
                    << m.name << " " << size;
        }
    }
}

}  // namespace
