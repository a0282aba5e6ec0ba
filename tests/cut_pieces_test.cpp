// The cutter on a file in pieces, on several threads, against one plain run
// through the whole file: the same bytes and the same line of UTF-8 for
// every size of piece and every number of threads, with pieces small enough
// that their edges fall on every kind of place; and a long line, which the
// pieces leave to one thread from the start of the piece that holds it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "morphcut/cut_pieces.h"
#include "morphcut/cut_plain.h"
#include "tests/work_dir.h"

namespace {

struct piece_run {
    std::string out;
    long long utf8_line;
    long long resume_at;
    long long lines;
};

class CutPieces : public WorkDir {
protected:
    piece_run cut(const std::string& content, int size, int threads)
    {
        write_file("in", content);
        int in = open("in", O_RDONLY | OPEN_BINARY);
        int out = open("out", O_WRONLY | O_CREAT | O_TRUNC | OPEN_BINARY, 0666);
        EXPECT_GE(in, 0);
        EXPECT_GE(out, 0);
        corpus_writer writer = corpus_writer_of(out, -1, KIND_OTHER);
        cut_pieces pieces;
        pieces.writer = &writer;
        int read_error = 0;
        work_in_pieces(pieces, in, 0, static_cast<long long>(content.size()), threads, &read_error, size);
        EXPECT_EQ(read_error, 0);
        EXPECT_EQ(pieces.written, CORPUS_WRITTEN);
        close(in);
        close(out);
        return {read_file("out"), pieces.utf8_line, pieces.resume_at, pieces.lines};
    }
};

// One plain run through text[0, count): its output and its line ends.
std::string plain_cut(const std::string& text, std::size_t count, long long* lines = nullptr)
{
    cutter c;
    std::string out(static_cast<std::size_t>(cut_output_bound(static_cast<int>(count))), '\0');
    int n = cut_text_plain(&c, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(count),
                           reinterpret_cast<unsigned char*>(&out[0]));
    if (lines != nullptr)
        *lines = c.lines;
    return out.substr(0, static_cast<std::size_t>(n));
}

// Lines of Shift-JIS of every kind, every line ending in a line end; with
// `utf8`, now and then a line of UTF-8 kana, and bytes that start like
// UTF-8 (which may happen to make a line of it).
std::string random_lines(std::mt19937& rng, std::size_t length, bool utf8)
{
    static const char* parts[] = {"\x8A\xBF", "\x8E\x9A", "\x83\x4A", "\x83\x69", "\x81\x42", "\x82\xCC",
                                  "a",        "\r",       "\xE0\x40", "\xB1",     "\x88",     "\xE3\x81"};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof parts / sizeof parts[0] - (utf8 ? 1 : 2));
    std::string s;
    while (s.size() < length) {
        if (utf8 && rng() % 60 == 0)
            s += "\xE3\x81\x82\xE3\x81\x84";  // あい in UTF-8
        for (std::size_t k = rng() % 12; k > 0; k--)
            s += parts[pick(rng)];
        s += "\n";
    }
    return s;
}

TEST_F(CutPieces, EverySizeAndNumberOfThreadsGivesWhatOneRunGives)
{
    std::mt19937 rng(25);
    for (int round = 0; round < 24; round++) {
        std::string content = random_lines(rng, 200 + rng() % 600, round % 2 == 1);
        utf8_watch w;
        watch_utf8(&w, reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size()));
        std::size_t stop = w.found != 0 ? static_cast<std::size_t>(w.found_at) : content.size();
        long long lines = 0;
        std::string expected = plain_cut(content, stop, &lines);
        for (int size : {1, 2, 5, 31, 64, 200, 1000}) {
            for (int threads : {1, 2, 3}) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", pieces of " << size << ", " << threads
                                                << " threads");
                piece_run got = cut(content, size, threads);
                ASSERT_EQ(got.out, expected);
                ASSERT_EQ(got.utf8_line, w.found);
                ASSERT_EQ(got.resume_at, -1);
                if (w.found == 0) {
                    ASSERT_EQ(got.lines, lines);
                }
            }
        }
    }
}

TEST_F(CutPieces, ALongLineIsLeftToOneThreadFromThePieceThatHoldsIt)
{
    std::mt19937 rng(26);
    const std::string before = random_lines(rng, 3000, false);
    const std::string content = before + std::string(2 * LINE_WINDOW, '\x88') + "\n" + random_lines(rng, 3000, false);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        piece_run got = cut(content, 1000, threads);
        // the pieces before the one where the long line begins are cut, and
        // the rest is left from a line start at or before it
        ASSERT_GE(got.resume_at, 0);
        ASSERT_LE(got.resume_at, static_cast<long long>(before.size()));
        ASSERT_GT(got.resume_at, static_cast<long long>(before.size()) - 1000 - 1);
        ASSERT_EQ(content[static_cast<std::size_t>(got.resume_at) - 1], '\n');
        EXPECT_EQ(got.out, plain_cut(content, static_cast<std::size_t>(got.resume_at)));
    }
}

}  // namespace
