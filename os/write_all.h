// Writing a whole buffer to a file descriptor, which may take several
// writes (a pipe, a signal), on every host.
#ifndef OS_WRITE_ALL_H
#define OS_WRITE_ALL_H

#include <cstddef>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

// Writes bytes[0, count) to fd; returns how many went out: count, or fewer
// when a write failed or wrote nothing.
inline int write_all(int fd, const unsigned char* bytes, int count)
{
    int done = 0;
    while (done < count) {
#if defined(_WIN32)
        int n = _write(fd, bytes + done, static_cast<unsigned>(count - done));
#else
        int n = static_cast<int>(write(fd, bytes + done, static_cast<std::size_t>(count - done)));
#endif
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

#endif
