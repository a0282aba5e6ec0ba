// The lock on a whole file that the writers of a shared file take, as the
// host offers it: taken or refused at once, never waited for here. It is
// advisory: a program that writes without it is not held back.
//
// Taking or releasing it never moves the file's position: a writer that
// locks and then writes at its offset must write where it meant to.
#ifndef OS_FILE_LOCK_H
#define OS_FILE_LOCK_H

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>
#endif

enum lock_answer { LOCK_TAKEN, LOCK_HELD_BY_OTHER, LOCK_UNSUPPORTED };

#if defined(_WIN32)
// Windows locks bytes, and a locked byte can be neither read nor written by
// others: the lock is one byte far past any real end of the file, the byte
// that earlier versions of the programs locked too. Its place is in the
// request itself, so no seek is needed.
constexpr DWORD LOCK_OFFSET = 0x7FFFFFF0;

inline OVERLAPPED lock_place()
{
    OVERLAPPED place = {};
    place.Offset = LOCK_OFFSET;
    return place;
}

// Not every failure says why: each counts as a lock held by another.
inline lock_answer try_lock_file(int fd)
{
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED place = lock_place();
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place) ? LOCK_TAKEN
                                                                                                   : LOCK_HELD_BY_OTHER;
}

inline void unlock_file(int fd)
{
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED place = lock_place();
    UnlockFileEx(file, 0, 1, 0, &place);
}
#else
inline lock_answer try_lock_file(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) == 0)
        return LOCK_TAKEN;
    return errno == EACCES || errno == EAGAIN || errno == EINTR ? LOCK_HELD_BY_OTHER : LOCK_UNSUPPORTED;
}

inline void unlock_file(int fd)
{
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_SETLK, &lock);
}
#endif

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
