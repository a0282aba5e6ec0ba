// The corpus file: each text is cut into morphemes by character class, one
// per line, and appended. The file only ever grows.
//
// The file is the program's whole memory, so an append is all or nothing:
// one write at the end of the file, under a lock that other runs respect,
// and when the write falls short (a full disk, a file-size limit) the file
// is cut back to where it was.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "chattora.h"
#include "sjis_scan.h"

const char MORPHEME_FILE[] = "morph.txt";

namespace {

// エラー　ファイルmorph.txtのオープンに失敗しました
const char APPEND_OPEN_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xCC\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\n";
// エラー　ファイルmorph.txtに書き込めません
const char APPEND_WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

const unsigned char MARKS[][2] = {
    {0x81, 0x44},  // ．
    {0x81, 0x42},  // 。
    {0x81, 0x43},  // ，
    {0x81, 0x41},  // 、
};

// The double-byte copy of a text: a lone lead byte at the text's end becomes
// a pair with the terminating zero, and one more byte holds the terminator.
constexpr int PAIRS_SIZE = TEXT_SIZE + 2;

#if defined(_WIN32)
#define O_BINARY_IF_ANY O_BINARY
#define O_NONBLOCK_IF_ANY 0
#else
#define O_BINARY_IF_ANY 0
#define O_NONBLOCK_IF_ANY O_NONBLOCK
#endif

unsigned char* put_line_end(unsigned char* out)
{
    std::memcpy(out, LINE_END, LINE_END_SIZE);
    return out + LINE_END_SIZE;
}

unsigned char* put_pair(const unsigned char* pair, unsigned char* out)
{
    out[0] = pair[0];
    out[1] = pair[1];
    return out + 2;
}

// A FIFO or a socket would make the program wait on it, or read what was
// never written; a regular file or a device such as /dev/null will do.
bool is_corpus_kind(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
#if defined(S_ISFIFO) && defined(S_ISSOCK)
    return !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode);
#else
    return (st.st_mode & S_IFMT) != S_IFIFO;
#endif
}

int open_corpus_for_append()
{
    int fd = open(MORPHEME_FILE, O_WRONLY | O_APPEND | O_CREAT | O_BINARY_IF_ANY | O_NONBLOCK_IF_ANY, 0666);
    if (fd >= 0 && !is_corpus_kind(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

#if !defined(_WIN32)
constexpr int LOCK_TRIES = 2000;  // a millisecond apart: a run holds the lock for one write

// Appends of other runs wait while this one writes or mends the file. The
// wait is bounded, so that a lock that some other program keeps can never
// hang the run: after one wait in vain, it writes without the lock.
bool lock_corpus(int fd)
{
    static bool waited_in_vain = false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (int k = 0; k < (waited_in_vain ? 1 : LOCK_TRIES); k++) {
        if (fcntl(fd, F_SETLK, &lock) == 0)
            return true;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR)
            return false;  // a file that takes no locks
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    waited_in_vain = true;
    return false;
}

void unlock_corpus(int fd)
{
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_SETLK, &lock);
}
#endif

// One write at the end of the file. When it falls short, the bytes it did
// write are cut off again, so that no torn word is left for the next text
// to be glued onto; the lock keeps other runs' texts out of the way.
bool write_whole_append(int fd, const unsigned char* bytes, int count)
{
#if defined(_WIN32)
    long long before = _lseeki64(fd, 0, SEEK_END);
    int written = _write(fd, bytes, static_cast<unsigned>(count));
    if (written == count)
        return true;
    if (before >= 0 && written > 0)
        _chsize_s(fd, before);
    return false;
#else
    bool locked = lock_corpus(fd);
    off_t before = lseek(fd, 0, SEEK_END);
    ssize_t written = write(fd, bytes, static_cast<std::size_t>(count));
    bool whole = written == count;
    if (!whole && written > 0 && before >= 0) {
        int mended = ftruncate(fd, before);  // when even that fails, the message is all that is left
        (void)mended;
    }
    if (locked)
        unlock_corpus(fd);
    return whole;
#endif
}

}  // namespace

void put_message(const char* message)
{
    std::fwrite(message, 1, std::strlen(message), stderr);
}

[[noreturn]] void fail(const char* message)
{
    std::fflush(stdout);
    put_message(message);
    std::exit(1);
}

bool is_punctuation(const unsigned char* pair)
{
    for (const unsigned char* mark : MARKS) {
        if (pair[0] == mark[0] && pair[1] == mark[1])
            return true;
    }
    return false;
}

int write_morphemes(const unsigned char* pairs, unsigned char* out)
{
    unsigned char* o = out;
    char_class prev = class_at(pairs, 0);
    int i = 0;
    while (i < TEXT_SIZE && pairs[i] != 0) {
        if (is_punctuation(pairs + i)) {
            o = put_line_end(o);
            o = put_pair(pairs + i, o);
            o = put_line_end(o);
            i += 2;
            prev = class_at(pairs, i);
        } else {
            char_class cur = class_at(pairs, i);
            if (cur != prev) {
                o = put_line_end(o);
                prev = cur;
            }
            o = put_pair(pairs + i, o);
            i += 2;
        }
    }
    return static_cast<int>(o - out);
}

int text_morphemes(const unsigned char* text, unsigned char* out)
{
    unsigned char pairs[PAIRS_SIZE];
    extract_double_bytes(pairs, text, bounded_length(text, TEXT_SIZE - 1));
    return write_morphemes(pairs, out);
}

void append_morphemes(const unsigned char* text)
{
#if !defined(_WIN32)
    // Past a file-size limit a write should fail and say so, not kill the run.
    static bool limit_signal_ignored = false;
    if (!limit_signal_ignored) {
        signal(SIGXFSZ, SIG_IGN);
        limit_signal_ignored = true;
    }
#endif
    int fd = open_corpus_for_append();
    if (fd < 0)
        fail(APPEND_OPEN_ERROR);
    unsigned char bytes[APPEND_MAX];
    int count = text_morphemes(text, bytes);
    bool written = count == 0 || write_whole_append(fd, bytes, count);
    if (close(fd) != 0 || !written)
        fail(APPEND_WRITE_ERROR);
}

int open_corpus_for_reading()
{
    int fd = open(MORPHEME_FILE, O_RDONLY | O_BINARY_IF_ANY | O_NONBLOCK_IF_ANY);
    if (fd >= 0 && !is_corpus_kind(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}
