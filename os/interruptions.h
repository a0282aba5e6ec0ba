// A user's Ctrl-C, or a SIGTERM or SIGHUP, while a program waits for its
// input: caught, so that the program can keep what it has read before it
// ends as the signal would have ended it. Anywhere else the signals act as
// they always do.
//
// On POSIX hosts the signals are blocked but in the wait for input, which
// takes them atomically (pselect), so that none slips in between a look at
// the flag and a read that would then wait for ever; a read is only made
// once the input can be read, and never waits itself: a pipe or a terminal
// is read through a description of its own that does not wait, for another
// process that reads the same pipe may take what the wait saw, and the
// program then waits again. A signal that the program was started with
// ignored stays ignored. On Windows the console's Ctrl-C and Ctrl-Break are
// caught, and cancel the read that waits.
#ifndef OS_INTERRUPTIONS_H
#define OS_INTERRUPTIONS_H

#include <cerrno>
#include <csignal>
#include <cstdlib>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <cstdio>

#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Reads that end with this were cut short by an interruption.
constexpr long READ_INTERRUPTED = -2;

namespace interruptions_detail {

inline volatile std::sig_atomic_t caught = 0;  // the signal, or the console event + 1 on Windows
inline bool catching = false;

}  // namespace interruptions_detail

// Each function below, as each host has it:
//   catch_interruptions()          starts catching;
//   wait_for_input(fd)             waits until fd can be read (its end
//                                  counts); false when an interruption came
//                                  first, or has come before;
//   interrupted(fd_read_from)      whether an interruption came;
//   read_when_ready(fd, b, size)   reads some bytes of fd once it has any,
//                                  the input's end counting, never waiting
//                                  in the read itself, so that an
//                                  interruption is taken while the input is
//                                  awaited: what read(2) returns, or
//                                  READ_INTERRUPTED when an interruption
//                                  came first, or had come before;
//   stop_catching_interruptions()  the signals act as usual again; one that
//                                  came since the last wait is taken now,
//                                  and counts as an interruption;
//   end_as_interrupted()           ends the program as the interruption
//                                  would have ended it had it not been
//                                  caught.
#if defined(_WIN32)

namespace interruptions_detail {

inline HANDLE reader = nullptr;  // the thread that reads
inline HANDLE caught_event = nullptr;

inline BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    caught = static_cast<std::sig_atomic_t>(event + 1);
    SetEvent(caught_event);
    CancelSynchronousIo(reader);  // a read that waits ends
    return TRUE;
}

}  // namespace interruptions_detail

inline void catch_interruptions()
{
    using namespace interruptions_detail;
    caught_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (caught_event == nullptr ||
        !DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &reader, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return;  // no way to stop a read: the console's default, as before
    catching = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

// The read itself waits, and is cancelled.
inline bool wait_for_input(int)
{
    return interruptions_detail::caught == 0;
}

// The read that an interruption cancels may return before the console's
// handler has said so: a read of the console that ends with nothing asks,
// waiting for the handler a moment.
inline bool interrupted(int fd_read_from = -1)
{
    using namespace interruptions_detail;
    if (caught == 0 && catching && fd_read_from >= 0 &&
        GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd_read_from))) == FILE_TYPE_CHAR)
        WaitForSingleObject(caught_event, 200);
    return caught != 0;
}

inline long read_when_ready(int fd, void* buffer, std::size_t size)
{
    if (!wait_for_input(fd))
        return READ_INTERRUPTED;
    long got = _read(fd, buffer, static_cast<unsigned>(size));
    if (got <= 0 && interrupted(fd))
        return READ_INTERRUPTED;
    return got;
}

inline void stop_catching_interruptions()
{
    using namespace interruptions_detail;
    if (!catching)
        return;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    catching = false;
}

// With the status of a Ctrl-C.
[[noreturn]] inline void end_as_interrupted()
{
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

#else

namespace interruptions_detail {

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

inline sigset_t usual_mask;  // the mask the program started with

inline void on_signal(int signal_number)
{
    caught = signal_number;
}

// What reads the input without waiting: the same pipe or terminal opened
// anew, not waiting, on a description that no other process shares.
inline int reader_for = -1;  // the descriptor it reads for
inline int reader = -1;

inline int reader_of(int fd)
{
    if (reader_for == fd)
        return reader;
    reader_for = fd;
#if defined(__linux__)
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    reader = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#endif
    return reader;
}

// One read of fd that does not wait: -1 with EAGAIN when there is nothing
// to take. A file never waits; a socket is asked not to; where no reader
// of its own can be had, fd itself is read.
inline long read_not_waiting(int fd, void* buffer, std::size_t size)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
        return static_cast<long>(recv(fd, buffer, size, MSG_DONTWAIT));
    int from = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fd : reader_of(fd);
    return static_cast<long>(read(from >= 0 ? from : fd, buffer, size));
}

}  // namespace interruptions_detail

inline void catch_interruptions()
{
    using namespace interruptions_detail;
    sigset_t ours;
    sigemptyset(&ours);
    struct sigaction catch_it = {};
    catch_it.sa_handler = on_signal;  // no SA_RESTART: but the wait sees them, and it is asked again anyway
    sigemptyset(&catch_it.sa_mask);
    for (int s : SIGNALS) {
        struct sigaction before;
        if (sigaction(s, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        sigaddset(&ours, s);
        sigaction(s, &catch_it, nullptr);
    }
    sigprocmask(SIG_BLOCK, &ours, &usual_mask);
    catching = true;
}

// The signals are taken only in the wait, atomically (pselect).
inline bool wait_for_input(int fd)
{
    using namespace interruptions_detail;
    if (caught != 0)
        return false;
    if (!catching)
        return true;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        int ready = pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &usual_mask);
        if (caught != 0)
            return false;
        if (ready >= 0 || errno != EINTR)
            return true;  // readable, or an error that the read will meet and report
    }
}

inline bool interrupted(int = -1)
{
    return interruptions_detail::caught != 0;
}

inline long read_when_ready(int fd, void* buffer, std::size_t size)
{
    using namespace interruptions_detail;
    for (;;) {
        if (!wait_for_input(fd))
            return READ_INTERRUPTED;
        long got = catching ? read_not_waiting(fd, buffer, size) : static_cast<long>(read(fd, buffer, size));
        if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return got;
        // another reader took what the wait saw: wait again
    }
}

inline void stop_catching_interruptions()
{
    using namespace interruptions_detail;
    if (!catching)
        return;
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);  // a pending one comes to on_signal here
    for (int s : SIGNALS) {
        struct sigaction now;
        if (sigaction(s, nullptr, &now) == 0 && now.sa_handler == on_signal)
            signal(s, SIG_DFL);
    }
    if (reader >= 0)
        close(reader);
    reader = -1;
    reader_for = -1;
    catching = false;
}

// Killed by the signal.
[[noreturn]] inline void end_as_interrupted()
{
    int s = interruptions_detail::caught;
    signal(s, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, s);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(s);
    _exit(128 + s);
}

#endif

#endif
