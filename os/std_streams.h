// What every program of the suite does with its standard streams before it
// opens anything, the same way on every host.
#ifndef OS_STD_STREAMS_H
#define OS_STD_STREAMS_H

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

// The host's line end, which every program writes itself where its text
// goes: CR LF on Windows, LF elsewhere.
#if defined(_WIN32)
constexpr char HOST_LINE_END[] = "\r\n";
#else
constexpr char HOST_LINE_END[] = "\n";
#endif
constexpr int HOST_LINE_END_SIZE = sizeof HOST_LINE_END - 1;

// The standard streams' descriptors, on every host.
constexpr int STDIN_FD = 0;
constexpr int STDOUT_FD = 1;
constexpr int STDERR_FD = 2;

// A program started with standard input, output or error closed would get
// that descriptor for the first file it opens, and its messages or output
// would go into that file. Each closed one is filled with the root
// directory, which no read or write can use: reading standard input or
// writing standard output fails, and is reported, as it would have had the
// stream stayed closed. A name that leads back to the stream, such as
// /dev/stdout, then names a directory too, and cannot be opened for writing.
// (The null device would be opened afresh through such a name, and take
// every byte without a word.)
//
// A write past a file-size limit then fails and is reported like any other
// write error, instead of killing the program without a word.
//
// Returns the streams that were closed, a bit each: 1 << fd.
inline int prepare_std_streams()
{
    int closed = 0;
    for (int fd = 0; fd <= 2; fd++) {
#if defined(_WIN32)
        if (_get_osfhandle(fd) != -1)
            continue;
        closed |= 1 << fd;
        int filler = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
        if (filler >= 0 && filler != fd) {
            _dup2(filler, fd);
            _close(filler);
        }
#else
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed |= 1 << fd;
        // The lowest free descriptor is this one.
        if (open("/", O_RDONLY | O_DIRECTORY) != fd)
            _exit(1);  // nothing safe to write to and nothing opened: give up at once
#endif
    }
#if !defined(_WIN32)
    signal(SIGXFSZ, SIG_IGN);
#endif
    return closed;
}

constexpr int STDOUT_CLOSED = 1 << 1;

// Whether fd is a terminal (on Windows, a console or another character
// device).
inline bool is_terminal(int fd)
{
#if defined(_WIN32)
    return _isatty(fd) != 0;
#else
    return isatty(fd) == 1;
#endif
}

// Input goes to the programs byte for byte: on Windows the C runtime would
// otherwise fold CR LF and stop at a 0x1A byte.
inline void binary_stdin()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

// For a program that writes the host's line ends itself.
inline void binary_stdout()
{
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

#endif
