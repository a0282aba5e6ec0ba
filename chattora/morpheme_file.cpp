// The corpus file: each text is cut into morphemes by character class, one
// per line, and appended. The file only ever grows.
//
// The file is the program's whole memory, and other runs, and morphcut,
// append to it too. So an append is all or nothing, and never touches
// anybody else's text: one write at the end of the file, under the lock
// that every writer of the suite takes, starting on a line of its own and
// ending with a line end; when the write falls short (a full disk, a
// file-size limit), what it did write is cut off again, unless someone who
// ignores the lock has written since.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "chattora.h"
#include "file_lock.h"
#include "message_line.h"
#include "sjis_scan.h"
#include "write_all.h"

const char MORPHEME_FILE[] = "morph.txt";

// エラー　ファイルmorph.txtがありません
const char CORPUS_MISSING_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
// エラー　ファイルmorph.txtを読み込めません
const char CORPUS_READ_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

namespace {

// エラー　ファイルmorph.txtのオープンに失敗しました
const char APPEND_OPEN_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xCC\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\n";
// エラー　ファイルmorph.txtに書き込めません
const char APPEND_WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
// エラー　ファイルmorph.txtをロックできません
const char APPEND_LOCK_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xF0\x83\x8D\x83\x62\x83\x4E\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n";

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
// Opens the file, and tells the size of a regular one (-1 for a device).
int open_corpus(int flags, long long* size)
{
    int fd = open(MORPHEME_FILE, flags | O_BINARY_IF_ANY | O_NONBLOCK_IF_ANY, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    bool pipe_like = fstat(fd, &st) != 0;
#if defined(S_ISFIFO) && defined(S_ISSOCK)
    pipe_like = pipe_like || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    *size = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
#else
    pipe_like = pipe_like || (st.st_mode & S_IFMT) == S_IFIFO;
    *size = (st.st_mode & S_IFMT) == S_IFREG ? static_cast<long long>(st.st_size) : -1;
#endif
    if (pipe_like) {
        close(fd);
        return -1;
    }
    return fd;
}

// The append reads the file's last byte as well, so the file is opened for
// both. One that can be written but not read is left as it is: its text
// could never be learned from.
int open_corpus_for_append()
{
    long long size = 0;
    int fd = open_corpus(O_RDWR | O_APPEND | O_CREAT, &size);
    if (fd >= 0)
        return fd;
    int write_only = open_corpus(O_WRONLY | O_APPEND, &size);
    if (write_only >= 0) {
        close(write_only);
        fail(CORPUS_MISSING_ERROR);
    }
    fail(APPEND_OPEN_ERROR);
}

// Whether the last line of the file, `size` bytes long, has no line end: a
// hand-written corpus, or one that a run left torn when it was stopped in
// the middle of its write.
bool ends_inside_a_line(int fd, long long size)
{
    if (size <= 0)
        return false;
    unsigned char last = 0;
#if defined(_WIN32)
    bool got = _lseeki64(fd, size - 1, SEEK_SET) == size - 1 && _read(fd, &last, 1) == 1;
#else
    bool got = pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1;
#endif
    if (!got)
        fail(CORPUS_READ_ERROR);
    return last != '\n';
}

bool truncate_file(int fd, long long size)
{
#if defined(_WIN32)
    return _chsize_s(fd, size) == 0;
#else
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
#endif
}

}  // namespace

void put_message(const char* message)
{
    put_message_line(message);
}

[[noreturn]] void fail(const char* message)
{
    std::fflush(stdout);
    put_message(message);
    std::exit(1);
}

long long corpus_file_size(int fd)
{
#if defined(_WIN32)
    struct _stati64 st;
    if (_fstati64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return -1;
#else
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
#endif
    return static_cast<long long>(st.st_size);
}

bool write_or_undo(int fd, const unsigned char* bytes, int count, long long before)
{
    int done = write_all(fd, bytes, count);
    if (done == count)
        return true;
    // Cut back only when the file grew by exactly these bytes: what anyone
    // else wrote stays. When even the cut fails, the next append starts on
    // a line of its own, and the torn line is all that is lost.
    if (done > 0 && before >= 0 && corpus_file_size(fd) == before + done)
        truncate_file(fd, before);
    return false;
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

int closed_text_morphemes(const unsigned char* text, unsigned char* out)
{
    int count = text_morphemes(text, out);
    if (count > 0 && std::memcmp(out + count - LINE_END_SIZE, LINE_END, LINE_END_SIZE) != 0)
        count = static_cast<int>(put_line_end(out + count) - out);
    return count;
}

void append_morphemes(const unsigned char* text)
{
    int fd = open_corpus_for_append();
    // Room for a line end before the morphemes, and one after them.
    unsigned char bytes[LINE_END_SIZE + APPEND_MAX + LINE_END_SIZE];
    unsigned char* morphemes = bytes + LINE_END_SIZE;
    int count = closed_text_morphemes(text, morphemes);
    if (count > 0) {
        if (!lock_file(fd))
            fail(APPEND_LOCK_ERROR);
        long long size = corpus_file_size(fd);
        if (ends_inside_a_line(fd, size)) {
            morphemes -= LINE_END_SIZE;
            count += LINE_END_SIZE;
            put_line_end(morphemes);
        }
        if (!write_or_undo(fd, morphemes, count, size))
            fail(APPEND_WRITE_ERROR);
    }
    if (close_locked_file(fd) != 0)
        fail(APPEND_WRITE_ERROR);
}

int open_corpus_for_reading(long long* size)
{
    return open_corpus(O_RDONLY, size);
}
