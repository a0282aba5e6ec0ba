// Writing a whole buffer to a file descriptor, which may take several
// writes (a pipe, a signal), on every host.
#ifndef OS_WRITE_ALL_H
#define OS_WRITE_ALL_H

#include <cerrno>
#include <cstddef>

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

#include "os/file_io.h"
#include "os/std_streams.h"

// Writes bytes[0, count) to fd; returns how many went out: count, or fewer
// when a write failed or wrote nothing. A descriptor that does not wait
// (set so by another program that shares it) is waited on when it is full.
inline int write_all(int fd, const unsigned char* bytes, int count)
{
    int done = 0;
    while (done < count) {
#if defined(_WIN32)
        int n = _write(fd, bytes + done, static_cast<unsigned>(count - done));
#else
        int n = static_cast<int>(write(fd, bytes + done, static_cast<std::size_t>(count - done)));
        if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, true))))
            continue;
#endif
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// Writes text whose lines end in 0x0A to fd, with the host's line ends:
// each 0x0A byte, wherever it stands, goes out as HOST_LINE_END, as the C
// runtime's text mode writes it on Windows. Returns how many of the given
// bytes went out.
#if defined(_WIN32)
inline int write_host_text(int fd, const unsigned char* bytes, int count)
{
    constexpr int CHUNK = 4096;
    unsigned char wide[2 * CHUNK];
    int done = 0;
    while (done < count) {
        int take = count - done < CHUNK ? count - done : CHUNK;
        int n = 0;
        for (int k = 0; k < take; k++) {
            if (bytes[done + k] == '\n')
                wide[n++] = '\r';
            wide[n++] = bytes[done + k];
        }
        if (write_all(fd, wide, n) != n)
            return done;  // the chunk that failed counts as not written
        done += take;
    }
    return done;
}
#else
inline int write_host_text(int fd, const unsigned char* bytes, int count)
{
    return write_all(fd, bytes, count);
}
#endif

// Writes first[0, first_count) and then bytes[0, count) to fd, as one
// write where the system gathers the two (POSIX), else as two; returns how
// many of the two parts' bytes went out, in order.
inline int write_all_after(int fd, const unsigned char* first, int first_count, const unsigned char* bytes, int count)
{
    if (first_count == 0)
        return write_all(fd, bytes, count);
#if defined(_WIN32)
    int done = write_all(fd, first, first_count);
    return done < first_count ? done : done + write_all(fd, bytes, count);
#else
    int done = 0;
    const int total = first_count + count;
    while (done < total) {
        iovec parts[2];
        int n_parts = 0;
        if (done < first_count)
            parts[n_parts++] = {const_cast<unsigned char*>(first + done), static_cast<std::size_t>(first_count - done)};
        const int into_bytes = done < first_count ? 0 : done - first_count;
        parts[n_parts++] = {const_cast<unsigned char*>(bytes + into_bytes), static_cast<std::size_t>(count - into_bytes)};
        int n = static_cast<int>(writev(fd, parts, n_parts));
        if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, true))))
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
#endif
}

#endif
