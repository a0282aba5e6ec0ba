// How every writer of the corpus writes it, and how chattora opens it: the
// lock with its deadline, the end of the file, a line of its own, the undo
// of a short write (see corpus_file.h).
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

#include "os/file_io.h"
#include "os/file_lock.h"
#include "os/file_names.h"
#include "os/held_signals.h"
#include "os/write_all.h"

namespace {

#if defined(_WIN32)
constexpr int NO_WAIT = 0;  // a Windows open never waits for a peer
#else
constexpr int NO_WAIT = O_NONBLOCK;
#endif

using deadline_clock = std::chrono::steady_clock;

// The moment that a writer gives up waiting on another: the lock's wait,
// by the clock, so that a call that the system makes slow cannot stretch it.
deadline_clock::time_point corpus_deadline()
{
    return deadline_clock::now() + std::chrono::milliseconds(CORPUS_LOCK_WAIT_MS);
}

void wait_a_moment()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The byte at `at`, or -1 when it cannot be read.
int byte_at(int fd, long long at)
{
    unsigned char byte = 0;
    return read_at(fd, &byte, 1, at) == 1 ? byte : -1;
}

// Waits for the lock until the deadline; a thread that holds the signals
// stops waiting when one comes (the signals act while a writer waits).
corpus_result lock_in_time(int fd)
{
    const deadline_clock::time_point deadline = corpus_deadline();
    for (;;) {
        lock_answer answer = try_lock_file(fd);
        if (answer == LOCK_TAKEN)
            return CORPUS_WRITTEN;
        if (answer == LOCK_UNSUPPORTED || deadline_clock::now() >= deadline)
            return CORPUS_NOT_LOCKED;
        if (signal_waiting())
            return CORPUS_SIGNALLED;
        wait_a_moment();
    }
}

// The index just after the last line end of bytes[0, count); 0: none.
int after_last_line_end(const unsigned char* bytes, int count)
{
    for (int k = count; k > 0; k--) {
        if (bytes[k - 1] == '\n')
            return k;
    }
    return 0;
}

// Where the next write of bytes[0, count), which land at the file's offset
// `at`, ends. A system that stops a write for a signal that kills stops it
// only where a page of the file begins, so every write ends at a line end
// and crosses into the next page only inside its first line: the lines
// that end in the page of `at` go alone, and a line that crosses into the
// next page starts a write of its own, with the lines that end after it in
// that page. A kill can then tear only a line that crosses a page, and
// only while its first bytes are copied.
int whole_page_write(const unsigned char* bytes, int count, long long at)
{
    const int room = static_cast<int>(CORPUS_PAGE - at % CORPUS_PAGE);
    if (count <= room)
        return count;
    int in_page = after_last_line_end(bytes, room);
    if (in_page > 0)
        return in_page;
    int reach = count - room < CORPUS_PAGE ? count - room : CORPUS_PAGE;
    int in_next = after_last_line_end(bytes + room, reach);
    if (in_next > 0)
        return room + in_next;
    // a line longer than a page: up to its end
    const void* line_end = std::memchr(bytes + room, '\n', static_cast<std::size_t>(count - room));
    return line_end != nullptr ? static_cast<int>(static_cast<const unsigned char*>(line_end) - bytes) + 1 : count;
}

// Writes first[0, first_count) and bytes[0, count) at the end of the file,
// at `at`, in writes of whole lines that each stay in a page where they
// can (see whole_page_write); the bytes written.
int write_in_pages(int fd, long long at, const unsigned char* first, int first_count, const unsigned char* bytes,
                   int count)
{
    int done = 0;
    if (first_count > 0) {
        // The line end put first rides with the caller's bytes that fit its page.
        int with = whole_page_write(bytes, count, at + first_count);
        if (at % CORPUS_PAGE + first_count + with > CORPUS_PAGE)
            with = 0;
        done = write_all_after(fd, first, first_count, bytes, with);
        if (done < first_count + with)
            return done;
        bytes += with;
        count -= with;
        at += done;
    }
    while (count > 0) {
        int n = whole_page_write(bytes, count, at);
        int wrote = write_all(fd, bytes, n);
        done += wrote;
        if (wrote < n)
            break;
        bytes += n;
        count -= n;
        at += n;
    }
    return done;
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

corpus_result write_locked(corpus_writer* w, const unsigned char* bytes, int count)
{
    long long size = seek_file(w->fd, 0, SEEK_END);
    if (size < 0)
        return CORPUS_NO_SIZE;
    // The file ends with this writer's own bytes only where its last write
    // left it; anywhere else its last line may be anybody's, and open.
    bool own_end = size == w->end;
    int line_end_first = 0;
    if (!own_end && size > 0 && w->view >= 0) {
        int last = byte_at(w->view, size - 1);
        if (last < 0)
            return CORPUS_NOT_READ;
        if (last != '\n')
            line_end_first = CORPUS_LINE_END_SIZE;
#if defined(_WIN32)
        if (seek_file(w->fd, 0, SEEK_END) != size)  // the read moved the position, where the view is fd
            return CORPUS_NO_SIZE;
#endif
    }
    bool continues_line = own_end && w->line_start >= 0;
    const unsigned char* line_end = reinterpret_cast<const unsigned char*>(CORPUS_LINE_END);
    int done = write_in_pages(w->fd, size, line_end, line_end_first, bytes, count);
    if (done < line_end_first + count) {
        // Cut back only while the file has grown by exactly these bytes:
        // what anyone else wrote stays. A write that goes on with a line
        // that this writer's earlier parts left open is undone with them,
        // even when it wrote nothing itself. When even the cut fails, the
        // next write starts on a line of its own, and the torn line is all
        // that is lost.
        long long undo_to = continues_line ? w->line_start : size;
        if ((done > 0 || continues_line) && seek_file(w->fd, 0, SEEK_END) == size + done)
            truncate_file(w->fd, undo_to);
        return CORPUS_NOT_WRITTEN;
    }
    long long opened =
        open_line_start(bytes, count, size + line_end_first, continues_line ? w->line_start : size + line_end_first);
    w->end = size + line_end_first + count;
    w->line_start = opened;
    return CORPUS_WRITTEN;
}

}  // namespace

// Another program that holds the file without sharing it (on Windows) is
// waited for as the lock is.
opened_corpus open_corpus(const char* name, int flags)
{
    opened_corpus c;
    const deadline_clock::time_point deadline = corpus_deadline();
    for (;;) {
        c.fd = open_shared(name, flags | NO_WAIT, 0666, &c.held);
        if (c.fd >= 0 || !c.held || deadline_clock::now() >= deadline)
            break;
        wait_a_moment();
    }
    if (c.fd < 0) {
        c.error = errno;
        return c;
    }
    c.held = false;
    const file_facts facts = facts_of(c.fd);
    c.kind = facts.kind;
    if (c.kind == KIND_PIPE || c.kind == KIND_UNKNOWN) {
        close(c.fd);
        c.fd = -1;
        c.kind = KIND_UNKNOWN;
        return c;
    }
    c.size = facts.size;
    c.identity = facts.identity;
    return c;
}

int open_read_view(int fd, bool* held)
{
    *held = false;
#if defined(_WIN32)
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const deadline_clock::time_point deadline = corpus_deadline();
    HANDLE view;
    for (;;) {
        view = ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        *held = view == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
        if (!*held || deadline_clock::now() >= deadline)
            break;
        wait_a_moment();
    }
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
    corpus_writer w;
    w.fd = fd;
    w.view = view;
    w.is_file = kind == KIND_REGULAR;
    return w;
}

corpus_writer corpus_writer_after(const opened_corpus& c, int view, corpus_end seen)
{
    corpus_writer w = corpus_writer_of(c.fd, view, c.kind);
    if (seen.size >= 0 && same_file(c.identity, seen.file))
        w.end = seen.size;
    return w;
}

corpus_result write_corpus(corpus_writer* w, const unsigned char* bytes, int count)
{
    if (!w->is_file)
        return write_all(w->fd, bytes, count) == count ? CORPUS_WRITTEN : CORPUS_NOT_WRITTEN;
    corpus_result locked = lock_in_time(w->fd);
    if (locked != CORPUS_WRITTEN)
        return locked;
    // From the first byte to the last, or to the undo: no signal stops it.
    signal_hold hold = hold_signals();
    corpus_result result = write_locked(w, bytes, count);
    if (!w->closes_after_write)
        unlock_file(w->fd);
    release_signals(hold);
    return result;
}

void undo_open_line(void* writer)
{
    const corpus_writer* w = static_cast<const corpus_writer*>(writer);
    if (!w->is_file || w->line_start < 0 || try_lock_file(w->fd) != LOCK_TAKEN)
        return;
    if (seek_file(w->fd, 0, SEEK_END) == w->end)
        truncate_file(w->fd, w->line_start);
    unlock_file(w->fd);
}
