#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>

#include "chattora/morpheme_file.h"
#include "os/file_lock.h"
#include "tests/sjis_text.h"
#include "tests/work_dir.h"

namespace {

using namespace sj;

// The corpus is a text file of the host: on Windows its line ends are CR LF.
std::string host_lines(const std::string& lines)
{
#if defined(_WIN32)
    std::string s;
    for (char c : lines)
        s += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return s;
#else
    return lines;
#endif
}

class Append : public WorkDir {
protected:
    static corpus_report append(const std::string& text)
    {
        std::vector<unsigned char> buf(TEXT_SIZE, 0);
        std::copy(text.begin(), text.end(), buf.begin());
        return append_morphemes("morph.txt", buf.data());
    }
};

struct append_case {
    const char* name;
    std::string text;
    std::string appended;
};

// Test names show the case name, not a dump of its bytes.
void PrintTo(const append_case& c, std::ostream* os)
{
    *os << c.name;
}

class AppendCases : public Append, public testing::WithParamInterface<append_case> {};

TEST_P(AppendCases, WritesTheMorphemesOnePerLine)
{
    append(GetParam().text);
    EXPECT_EQ(read_file("morph.txt"), host_lines(GetParam().appended));
}

// Every append ends with a line end: a last morpheme that is not a mark is
// closed, so that the next text never continues its line.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendCases,
    testing::Values(
        append_case{"SeedSentence", SEED,
                    JINKOU_MUNOU + "\n" + WO + "\n" + JINKOU_JINKAKU + "\n" + NI + "\n" + SHOUKA + "\n" + SASEYOU +
                        "\n" + TEN + "\n"},
        append_case{"LastMorphemeClosed", JINKOU_MUNOU + DESU + MARU + WATASHI,
                    JINKOU_MUNOU + "\n" + DESU + "\n" + MARU + "\n" + WATASHI + "\n"},
        append_case{"KanjiThenKatakana", KANJI + KANA, KANJI + "\n" + KANA + "\n"},
        append_case{"Comma", KANJI + TOUTEN + KANA_HIRAGANA, KANJI + "\n" + TOUTEN + "\n" + KANA_HIRAGANA + "\n"},
        append_case{"TwoMarks", TEN + MARU, "\n" + TEN + "\n\n" + MARU + "\n"},
        append_case{"StartsWithComma", TOUTEN + KANJI, "\n" + TOUTEN + "\n" + KANJI + "\n"},
        append_case{"FullWidthDigits", NIJUUYON + JIKAN, NIJUUYON + "\n" + JIKAN + "\n"},
        append_case{"AsciiInside", KAN + "ab" + JI, KAN + JI + "\n"},
        append_case{"AsciiFullStopIsNoMark", KAN + "." + JI, KAN + JI + "\n"},
        append_case{"AsciiOnly", "abc", ""},
        append_case{"Empty", "", ""},
        append_case{"LongVowelCuts", KOOHII, KO + "\n" + CHOUON + "\n" + HI + "\n" + CHOUON + "\n"},
        append_case{"TwentyFourKanjiOneLine", KANJI_24, KANJI_24 + "\n"},
        // a full stop with more after it: the last morpheme is closed
        append_case{"MoreAfterTheFullStop", JINKOU_CHINOU + MARU + KAGI, JINKOU_CHINOU + "\n" + MARU + "\n" + KAGI + "\n"},
        // a lone lead byte at the end pairs with the terminating zero
        append_case{"LoneLeadByte", KAN + "\x8A", KAN + std::string("\x8A\0\n", 3)}),
    [](const testing::TestParamInfo<append_case>& param_info) { return param_info.param.name; });

TEST_F(Append, CreatesTheFileAndKeepsWhatIsThere)
{
    append("abc");
    EXPECT_EQ(read_file("morph.txt"), "");  // created even when nothing is written
    append(KANJI + KANA);
    append(JINKOU);
    EXPECT_EQ(read_file("morph.txt"), host_lines(KANJI + "\n" + KANA + "\n" + JINKOU + "\n"));
    append(SEED);
    append(SEED);
    std::string seed_lines = JINKOU_MUNOU + "\n" + WO + "\n" + JINKOU_JINKAKU + "\n" + NI + "\n" + SHOUKA + "\n" +
                             SASEYOU + "\n" + TEN + "\n";
    EXPECT_EQ(read_file("morph.txt"), host_lines(KANJI + "\n" + KANA + "\n" + JINKOU + "\n" + seed_lines + seed_lines));
}

// A corpus whose last line has no line end (written by hand, or torn by a
// run that was stopped in its write) gets one before the next text, so the
// text never glues onto that line; an empty text still adds nothing.
TEST_F(Append, StartsOnALineOfItsOwn)
{
    const struct {
        const char* name;
        std::string before;
        std::string text;
        std::string after;
    } cases[] = {
        {"a last line without its line end", KANJI, JINKOU + MARU, KANJI + host_lines("\n" + JINKOU + "\n" + MARU + "\n")},
        {"a torn character", JINKOU + "\x96", TEN, JINKOU + "\x96" + host_lines("\n\n" + TEN + "\n")},
        {"a CR of a torn CR LF", KANJI + "\r", KANA, KANJI + "\r" + host_lines("\n" + KANA + "\n")},
        {"an empty text adds nothing", KANJI, "abc", KANJI},
        {"a whole last line", KANJI + "\n", KANA, KANJI + "\n" + host_lines(KANA + "\n")},
        {"an empty file", "", KANA, host_lines(KANA + "\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("morph.txt", c.before);
        append(c.text);
        EXPECT_EQ(read_file("morph.txt"), c.after);
    }
}

TEST_F(Append, AFullTextEndingInALoneLeadStaysInBounds)
{
    std::string text;
    for (int k = 0; k < (TEXT_SIZE - 2) / 2; k++)
        text += KAN;
    text += "\x8A";
    ASSERT_EQ(text.size(), static_cast<std::size_t>(TEXT_SIZE - 1));
    append(text);
    EXPECT_EQ(read_file("morph.txt"), text + host_lines(std::string("\0\n", 2)));
}

TEST_F(Append, ReportsAFileThatCannotBeOpened)
{
    ASSERT_TRUE(std::filesystem::create_directory("morph.txt"));
    EXPECT_EQ(append(SEED).trouble, TROUBLE_APPEND);
}

#if !defined(_WIN32)  // a device that refuses every write
TEST_F(Append, ReportsAFileThatCannotBeWritten)
{
    ASSERT_EQ(symlink("/dev/full", "morph.txt"), 0);
    corpus_report r = append(SEED);
    EXPECT_EQ(r.trouble, TROUBLE_WRITE);
    EXPECT_EQ(r.error, ENOSPC);
}
#endif

// While another process holds the corpus lock, an append waits and, when
// the lock stays held, writes nothing. (A process's own locks never stand
// in its way on POSIX systems: a child holds it there.)
TEST_F(Append, WritesNothingWhileAnotherHoldsTheLock)
{
    write_file("morph.txt", KANJI + "\n");
    int fd = open("morph.txt", O_RDWR);
    ASSERT_GE(fd, 0);
#if defined(_WIN32)
    ASSERT_EQ(try_lock_file(fd), LOCK_TAKEN);
    EXPECT_EQ(append(SEED).trouble, TROUBLE_LOCK);
    unlock_file(fd);
#else
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t holder = fork();
    if (holder == 0) {
        char c = try_lock_file(fd) == LOCK_TAKEN ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    EXPECT_EQ(append(SEED).trouble, TROUBLE_LOCK);
    (void)!write(done[1], "x", 1);
    int status = 0;
    waitpid(holder, &status, 0);
    for (int end : {ready[0], ready[1], done[0], done[1]})
        close(end);
#endif
    close(fd);
    EXPECT_EQ(read_file("morph.txt"), KANJI + "\n");
}

TEST(Punctuation, TheFourMarksOnly)
{
    for (const std::string& mark : {TEN, MARU, COMMA, TOUTEN})
        EXPECT_TRUE(is_punctuation(reinterpret_cast<const unsigned char*>(mark.data())));
    for (const std::string& other : {std::string("\x81\x45"), std::string("\x81\x40"), NE, std::string("\0\0", 2)})
        EXPECT_FALSE(is_punctuation(reinterpret_cast<const unsigned char*>(other.data())));
}

}  // namespace
