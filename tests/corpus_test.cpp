// The corpus writer on real files: where its bytes land, the line end it
// puts first, and what a write that falls short leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "corpus/corpus_file.h"
#include "os/file_lock.h"
#include "tests/work_dir.h"

namespace {

// What the writer puts before a text on a line of its own.
const std::string LE = CORPUS_LINE_END;

class Corpus : public WorkDir {
protected:
    void TearDown() override
    {
        for (int fd : open_)
            close(fd);
        WorkDir::TearDown();
    }

    // The file as a shell's > or >> hands it to a program, write only, or
    // open for reading and writing as chattora opens it.
    int open_file(int flags)
    {
        int fd = open("corpus", flags | OPEN_BINARY, 0666);
        EXPECT_GE(fd, 0);
        open_.push_back(fd);
        return fd;
    }

    corpus_writer writer(int flags)
    {
        int fd = open_file(flags);
        int view = open_file(O_RDONLY);
        return corpus_writer_of(fd, view, KIND_REGULAR);
    }

    // Writes the text as a program of the suite does.
    static corpus_result put(corpus_writer* w, const std::string& text)
    {
        std::vector<unsigned char> bytes(text.begin(), text.end());
        return write_corpus(w, bytes.data(), static_cast<int>(text.size()));
    }

    static long long offset(int fd)
    {
        return static_cast<long long>(lseek(fd, 0, SEEK_CUR));
    }

private:
    std::vector<int> open_;
};

TEST_F(Corpus, WritesAtTheEndWhereverTheOffsetIs)
{
    // as with `> morph.txt`: the offset stays where the shell left it while
    // another writer appends
    write_file("corpus", "abc\n");
    corpus_writer w = writer(O_WRONLY);
    ASSERT_EQ(offset(w.fd), 0);
    ASSERT_EQ(put(&w, "X\n"), CORPUS_WRITTEN);
    EXPECT_EQ(read_file("corpus"), "abc\nX\n");
    // and what the shell writes through the same output next follows it
    EXPECT_EQ(offset(w.fd), 6);
}

TEST_F(Corpus, TakingAndReleasingTheLockNeverMovesTheOffset)
{
    write_file("corpus", "abc\n");
    int fd = open_file(O_RDWR);
    ASSERT_EQ(lseek(fd, 1, SEEK_SET), 1);
    ASSERT_EQ(try_lock_file(fd), LOCK_TAKEN);
    EXPECT_EQ(offset(fd), 1);
    unlock_file(fd);
    EXPECT_EQ(offset(fd), 1);
}

TEST_F(Corpus, StartsOnALineOfItsOwn)
{
    const struct {
        const char* name;
        std::string before;
        bool view;
        std::string after;
    } cases[] = {
        {"a last line without its line end", "abc", true, "abc" + LE + "X\n"},
        {"a torn CR LF", "abc\r", true, "abc\r" + LE + "X\n"},
        {"a whole last line", "abc\n", true, "abc\nX\n"},
        {"an empty file", "", true, "X\n"},
        // where the file cannot be read, as a file of mode 0200: as it comes
        {"no way to read the last byte", "abc", false, "abcX\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("corpus", c.before);
        corpus_writer w = writer(O_WRONLY | O_APPEND);
        if (!c.view)
            w.view = -1;
        ASSERT_EQ(put(&w, "X\n"), CORPUS_WRITTEN);
        EXPECT_EQ(read_file("corpus"), c.after);
    }
}

// A writer that takes where a reader saw the file end in a line end still
// starts on a line of its own when the file is no longer what was seen.
TEST_F(Corpus, AnEndSeenBeforeCountsOnlyWhileTheFileStillEndsThere)
{
    const struct {
        const char* name;
        const char* file;  // what the file is when the writer comes, "corpus" or a new one
        const char* bytes;  // appended to it
        std::string after;
    } cases[] = {
        {"the file as it was seen", "corpus", "", "abc\nX\n"},
        {"grown by a line left open", "corpus", "de", "abc\nde" + LE + "X\n"},
        {"another file of the same size in its place", "other", "abcd", "abcd" + LE + "X\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("corpus", "abc\n");
        opened_corpus seen = open_corpus("corpus", O_RDONLY);
        ASSERT_GE(seen.fd, 0);
        const corpus_end end = {seen.identity, seen.size};
        close(seen.fd);
        std::FILE* f = std::fopen(c.file, "ab");
        ASSERT_NE(f, nullptr);
        std::fputs(c.bytes, f);
        std::fclose(f);
        if (std::string(c.file) != "corpus") {
            std::remove("corpus");
            ASSERT_EQ(std::rename(c.file, "corpus"), 0);
        }
        opened_corpus now = open_corpus("corpus", O_RDWR | O_APPEND);
        ASSERT_GE(now.fd, 0);
        corpus_writer w = corpus_writer_after(now, now.fd, end);
        EXPECT_EQ(put(&w, "X\n"), CORPUS_WRITTEN);
        close(now.fd);
        EXPECT_EQ(read_file("corpus"), c.after);
    }
}

TEST_F(Corpus, ALineThatItLeftOpenGoesOnUntilAnotherWriterComes)
{
    write_file("corpus", "A\n");
    corpus_writer w = writer(O_WRONLY | O_APPEND);
    corpus_writer other = writer(O_WRONLY | O_APPEND);
    ASSERT_EQ(put(&w, "B\nCC"), CORPUS_WRITTEN);
    ASSERT_EQ(put(&w, "DD"), CORPUS_WRITTEN);  // its own line goes on
    ASSERT_EQ(put(&other, "Y\n"), CORPUS_WRITTEN);
    ASSERT_EQ(put(&w, "EE\n"), CORPUS_WRITTEN);  // each part stays a line of its own
    EXPECT_EQ(read_file("corpus"), "A\nB\nCCDD" + LE + "Y\nEE\n");
}

#if !defined(_WIN32)
// A file-size limit makes the next write fall short exactly where it says.
class ShortWrites : public Corpus {
protected:
    void SetUp() override
    {
        Corpus::SetUp();
        old_action_ = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit_), 0);
    }

    void TearDown() override
    {
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        std::signal(SIGXFSZ, old_action_);
        Corpus::TearDown();
    }

    void limit_to(long long bytes)
    {
        struct rlimit limit = old_limit_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }

private:
    struct rlimit old_limit_ = {};
    void (*old_action_)(int) = SIG_DFL;
};

TEST_F(ShortWrites, OneWriteIsCutBackToWhatWasThere)
{
    write_file("corpus", "A\nB");
    corpus_writer w = writer(O_WRONLY | O_APPEND);
    limit_to(6);
    EXPECT_EQ(put(&w, "CCCC\n"), CORPUS_NOT_WRITTEN);  // the line end before it is cut too
    EXPECT_EQ(read_file("corpus"), "A\nB");
}

TEST_F(ShortWrites, ALineInPartsIsCutBackToItsStartWhileNobodyWroteBetween)
{
    write_file("corpus", "A\n");
    corpus_writer w = writer(O_WRONLY | O_APPEND);
    ASSERT_EQ(put(&w, "B\nCC"), CORPUS_WRITTEN);
    ASSERT_EQ(put(&w, "DD"), CORPUS_WRITTEN);
    limit_to(10);
    EXPECT_EQ(put(&w, "EEEE\n"), CORPUS_NOT_WRITTEN);
    EXPECT_EQ(read_file("corpus"), "A\nB\n");
}

TEST_F(ShortWrites, OnlyThePartIsCutWhenAnotherWriterCameBetween)
{
    write_file("corpus", "A\n");
    corpus_writer w = writer(O_WRONLY | O_APPEND);
    corpus_writer other = writer(O_WRONLY | O_APPEND);
    ASSERT_EQ(put(&w, "CC"), CORPUS_WRITTEN);
    ASSERT_EQ(put(&other, "Y\n"), CORPUS_WRITTEN);
    const std::string before = "A\nCC" + LE + "Y\n";
    ASSERT_EQ(read_file("corpus"), before);
    limit_to(static_cast<long long>(before.size()) + 2);
    EXPECT_EQ(put(&w, "DDDD\n"), CORPUS_NOT_WRITTEN);
    EXPECT_EQ(read_file("corpus"), before);
}
#endif

// While another process holds the lock, the writer waits for it and, when
// it stays held, writes nothing. (The write runs in a process of its own,
// the death test's; this one holds the lock.)
TEST_F(Corpus, WritesNothingWhileAnotherHoldsTheLock)
{
    write_file("corpus", "A\n");
    int held = open_file(O_RDWR);
    ASSERT_EQ(try_lock_file(held), LOCK_TAKEN);
    EXPECT_EXIT(
        {
            corpus_writer w = writer(O_WRONLY | O_APPEND);
            std::exit(put(&w, "X\n"));
        },
        testing::ExitedWithCode(CORPUS_NOT_LOCKED), "");
    unlock_file(held);
    EXPECT_EQ(read_file("corpus"), "A\n");
}

TEST_F(Corpus, AnythingButARegularFileJustTakesTheBytes)
{
    EXPECT_EQ(kind_of(-1), KIND_UNKNOWN);
    write_file("corpus", "");
    EXPECT_EQ(kind_of(open_file(O_RDONLY)), KIND_REGULAR);
#if !defined(_WIN32)
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    EXPECT_EQ(kind_of(pipe_ends[1]), KIND_PIPE);
    corpus_writer w = corpus_writer_of(pipe_ends[1], -1, KIND_PIPE);
    ASSERT_EQ(put(&w, "X\n"), CORPUS_WRITTEN);
    char got[3] = {};
    EXPECT_EQ(read(pipe_ends[0], got, 2), 2);
    EXPECT_EQ(std::string(got), "X\n");
    close(pipe_ends[0]);
    close(pipe_ends[1]);
#endif
}

}  // namespace
