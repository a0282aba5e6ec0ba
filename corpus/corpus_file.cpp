#include "corpus/corpus_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "os/file_lock.h"
#include "os/write_all.h"

namespace {

#if defined(_WIN32)
constexpr int BINARY = O_BINARY;
constexpr int NO_WAIT = 0;  // a Windows open never waits for a peer
#else
constexpr int BINARY = 0;
constexpr int NO_WAIT = O_NONBLOCK;
#endif

long long seek_to_end(int fd)
{
#if defined(_WIN32)
    return _lseeki64(fd, 0, SEEK_END);
#else
    return static_cast<long long>(lseek(fd, 0, SEEK_END));
#endif
}

// The byte at `at`, or -1 when it cannot be read.
int byte_at(int fd, long long at)
{
    unsigned char byte = 0;
#if defined(_WIN32)
    bool got = _lseeki64(fd, at, SEEK_SET) == at && _read(fd, &byte, 1) == 1;
#else
    bool got = pread(fd, &byte, 1, static_cast<off_t>(at)) == 1;
#endif
    return got ? byte : -1;
}

bool truncate_to(int fd, long long size)
{
#if defined(_WIN32)
    return _chsize_s(fd, size) == 0;
#else
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
#endif
}

// Waits for the lock by the clock: a lock call that the system makes slow
// must not stretch the wait.
bool lock_in_time(int fd)
{
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(CORPUS_LOCK_WAIT_MS);
    for (;;) {
        lock_answer answer = try_lock_file(fd);
        if (answer == LOCK_TAKEN)
            return true;
        if (answer == LOCK_UNSUPPORTED || clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Where the last line end of bytes[0, count) is followed by the line it
// leaves open: -1 when the bytes end with a line end, `from` when they hold
// none, which the caller decides about.
long long open_line_start(const unsigned char* bytes, int count, long long at, long long from)
{
    int k = count;
    while (k > 0 && bytes[k - 1] != '\n')
        k--;
    if (k == count)
        return -1;
    return k == 0 ? from : at + k;
}

corpus_result write_locked(corpus_writer* w, unsigned char* bytes, int count)
{
    long long size = seek_to_end(w->fd);
    if (size < 0)
        return CORPUS_NO_SIZE;
    // The file ends with this writer's own bytes only where its last write
    // left it; anywhere else its last line may be anybody's, and open.
    bool own_end = size == w->end;
    if (!own_end && size > 0 && w->view >= 0) {
        int last = byte_at(w->view, size - 1);
        if (last < 0)
            return CORPUS_NOT_READ;
        if (last != '\n') {
            bytes -= CORPUS_LINE_END_SIZE;
            count += CORPUS_LINE_END_SIZE;
            std::memcpy(bytes, CORPUS_LINE_END, CORPUS_LINE_END_SIZE);
        }
#if defined(_WIN32)
        if (seek_to_end(w->fd) != size)  // the read moved the position, where the view is fd
            return CORPUS_NO_SIZE;
#endif
    }
    bool continues_line = own_end && w->line_start >= 0;
    int done = write_all(w->fd, bytes, count);
    if (done < count) {
        // Cut back only while the file has grown by exactly these bytes:
        // what anyone else wrote stays. A write that goes on with a line
        // that this writer's earlier parts left open is undone with them,
        // even when it wrote nothing itself. When even the cut fails, the
        // next write starts on a line of its own, and the torn line is all
        // that is lost.
        long long undo_to = continues_line ? w->line_start : size;
        if ((done > 0 || continues_line) && seek_to_end(w->fd) == size + done)
            truncate_to(w->fd, undo_to);
        return CORPUS_NOT_WRITTEN;
    }
    long long opened = open_line_start(bytes, count, size, continues_line ? w->line_start : size);
    w->end = size + count;
    w->line_start = opened;
    return CORPUS_WRITTEN;
}

}  // namespace

file_kind kind_of(int fd)
{
#if defined(_WIN32)
    struct _stati64 st;
    if (_fstati64(fd, &st) != 0)
        return KIND_UNKNOWN;
    return (st.st_mode & _S_IFMT) == _S_IFREG ? KIND_REGULAR : KIND_OTHER;
#else
    struct stat st;
    if (fstat(fd, &st) != 0)
        return KIND_UNKNOWN;
    return S_ISREG(st.st_mode) ? KIND_REGULAR : KIND_OTHER;
#endif
}

opened_corpus open_corpus(const char* name, int flags)
{
    opened_corpus c = {open(name, flags | BINARY | NO_WAIT, 0666), 0, KIND_UNKNOWN, -1, {false, 0, 0}};
    if (c.fd < 0) {
        c.error = errno;
        return c;
    }
#if defined(_WIN32)
    struct _stati64 st;
    bool known = _fstati64(c.fd, &st) == 0;
    bool pipe_like = !known || (st.st_mode & _S_IFMT) == _S_IFIFO;
    bool regular = known && (st.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat st;
    bool known = fstat(c.fd, &st) == 0;
    bool pipe_like = !known || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    bool regular = known && S_ISREG(st.st_mode);
#endif
    if (pipe_like) {
        close(c.fd);
        c.fd = -1;
        return c;
    }
    c.kind = regular ? KIND_REGULAR : KIND_OTHER;
    c.size = regular ? static_cast<long long>(st.st_size) : -1;
#if !defined(_WIN32)
    c.identity = {regular, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
#endif
    return c;
}

int open_read_view(int fd)
{
#if defined(_WIN32)
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    HANDLE view = ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (view == INVALID_HANDLE_VALUE)
        return -1;
    int view_fd = _open_osfhandle(reinterpret_cast<intptr_t>(view), _O_RDONLY | _O_BINARY);
    if (view_fd < 0)
        CloseHandle(view);
    return view_fd;
#else
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR)
        return fd;
#if defined(__linux__)
    // The file itself, opened anew, whatever name it had or has now.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return open(path, O_RDONLY | O_CLOEXEC);
#else
    return -1;
#endif
#endif
}

void close_read_view(int view, int fd)
{
    if (view >= 0 && view != fd)
        close(view);
}

corpus_writer corpus_writer_of(int fd, int view, file_kind kind)
{
    return {fd, view, kind == KIND_REGULAR, false, -1, -1};
}

corpus_writer corpus_writer_after(const opened_corpus& c, int view, corpus_end seen)
{
    corpus_writer w = corpus_writer_of(c.fd, view, c.kind);
    if (seen.size >= 0 && same_file(c.identity, seen.file))
        w.end = seen.size;
    return w;
}

corpus_result write_corpus(corpus_writer* w, unsigned char* bytes, int count)
{
    if (!w->is_file)
        return write_all(w->fd, bytes, count) == count ? CORPUS_WRITTEN : CORPUS_NOT_WRITTEN;
    if (!lock_in_time(w->fd))
        return CORPUS_NOT_LOCKED;
    corpus_result result = write_locked(w, bytes, count);
    if (!w->closed_after)
        unlock_file(w->fd);
    return result;
}
