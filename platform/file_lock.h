// A lock on a whole file for the programs that append to it, so that one
// append, and what it does when it fails, never meets another's. Every
// writer of the suite takes it; it is advisory, so a program outside the
// suite that writes without it is not held back.
//
// The wait for it is bounded: a lock that some other program keeps must
// never hang a run. A writer that does not get it writes nothing.
#ifndef PLATFORM_FILE_LOCK_H
#define PLATFORM_FILE_LOCK_H

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <sys/locking.h>
#else
#include <unistd.h>
#endif

constexpr int LOCK_WAIT_MS = 2000;  // a writer holds the lock for one write

#if defined(_WIN32)
// Windows locks bytes, and a locked byte can be neither read nor written by
// others: the lock is one byte far past any real end of the file.
constexpr long LOCK_OFFSET = 0x7FFFFFF0L;

inline bool try_lock_file(int fd, int mode)
{
    return _lseek(fd, LOCK_OFFSET, SEEK_SET) == LOCK_OFFSET && _locking(fd, mode, 1) == 0;
}
#endif

// Takes the lock on the file open at fd, waiting at most LOCK_WAIT_MS;
// false when it is still held by another, or the file takes no locks.
inline bool lock_file(int fd)
{
    for (int waited = 0;; waited++) {
#if defined(_WIN32)
        // Not every C runtime says why a lock failed: each failure counts
        // as a lock held by another.
        if (try_lock_file(fd, _LK_NBLCK))
            return true;
#else
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_SETLK, &lock) == 0)
            return true;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR)
            return false;
#endif
        if (waited == LOCK_WAIT_MS)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Releases the lock and keeps the file open.
inline void unlock_file(int fd)
{
#if defined(_WIN32)
    try_lock_file(fd, _LK_UNLCK);
#else
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_SETLK, &lock);
#endif
}

// Closes a file whose lock is held. Closing ends a POSIX lock by itself;
// Windows may end it only some time after the close, so it is released
// first there.
inline int close_locked_file(int fd)
{
#if defined(_WIN32)
    unlock_file(fd);
    return _close(fd);
#else
    return close(fd);
#endif
}

#endif
