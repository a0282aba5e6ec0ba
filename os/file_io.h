// Files by their descriptors, the same way on every host: which file a
// descriptor is open on (so that a filter can tell when one of its inputs
// is the very file its output goes to, which it would read back for
// ever), its size and its offset, and reads at an offset that leave the
// offset alone.
#ifndef OS_FILE_IO_H
#define OS_FILE_IO_H

#include <cstddef>

#include <cerrno>

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

// What the programs read at a time: as much as a pipe holds, in few calls.
constexpr int READ_BLOCK = 65536;

struct file_identity {
    bool regular = false;  // a regular file; nothing else is ever the same file here
    unsigned long long device = 0;
    unsigned long long index = 0;
};

inline file_identity identity_of(int fd)
{
    file_identity id;
#if defined(_WIN32)
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return id;
    id.regular = true;
    id.device = info.dwVolumeSerialNumber;
    id.index = static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
#else
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    id.regular = true;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.index = static_cast<unsigned long long>(st.st_ino);
#endif
    return id;
}

inline bool same_file(const file_identity& a, const file_identity& b)
{
    return a.regular && b.regular && a.device == b.device && a.index == b.index;
}

// Moves the offset of the file at fd, 64 bits wide on every host; the new
// offset, or -1 where the file has none (a pipe).
inline long long seek_file(int fd, long long offset, int whence)
{
#if defined(_WIN32)
    return _lseeki64(fd, offset, whence);
#else
    return static_cast<long long>(lseek(fd, static_cast<off_t>(offset), whence));
#endif
}

// The size of the file at fd when it is a regular one; -1 otherwise.
inline long long regular_file_size(int fd)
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

// What a descriptor is open on: a regular file; anything else (a pipe, a
// terminal, a device); a pipe or a socket, which a program opening a file
// by name must not wait on; or nothing that can be told.
enum file_kind { KIND_REGULAR, KIND_OTHER, KIND_PIPE, KIND_UNKNOWN };

inline file_kind kind_of(int fd)
{
#if defined(_WIN32)
    struct _stati64 st;
    if (_fstati64(fd, &st) != 0)
        return KIND_UNKNOWN;
    if ((st.st_mode & _S_IFMT) == _S_IFIFO)
        return KIND_PIPE;
    return (st.st_mode & _S_IFMT) == _S_IFREG ? KIND_REGULAR : KIND_OTHER;
#else
    struct stat st;
    if (fstat(fd, &st) != 0)
        return KIND_UNKNOWN;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return KIND_PIPE;
    return S_ISREG(st.st_mode) ? KIND_REGULAR : KIND_OTHER;
#endif
}

// What a file is, asked at once: its kind, its size when it is a regular
// file (-1 else), and its identity; on POSIX hosts one fstat.
struct file_facts {
    file_kind kind = KIND_UNKNOWN;
    long long size = -1;
    file_identity identity;
};

inline file_facts facts_of(int fd)
{
    file_facts f;
#if defined(_WIN32)
    f.kind = kind_of(fd);
    f.size = regular_file_size(fd);
    f.identity = identity_of(fd);
#else
    struct stat st;
    if (fstat(fd, &st) != 0)
        return f;
    f.kind = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? KIND_PIPE : S_ISREG(st.st_mode) ? KIND_REGULAR : KIND_OTHER;
    if (f.kind == KIND_REGULAR) {
        f.size = static_cast<long long>(st.st_size);
        f.identity.regular = true;
        f.identity.device = static_cast<unsigned long long>(st.st_dev);
        f.identity.index = static_cast<unsigned long long>(st.st_ino);
    }
#endif
    return f;
}

// Cuts the file at fd to `size` bytes; false when it cannot.
inline bool truncate_file(int fd, long long size)
{
#if defined(_WIN32)
    return _chsize_s(fd, size) == 0;
#else
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
#endif
}

// Whether the regular file open at fd has bytes after its offset.
inline bool has_bytes_left(int fd)
{
    long long at = seek_file(fd, 0, SEEK_CUR);
    return at >= 0 && at < regular_file_size(fd);
}

// Waits until fd can be read (or written, `for_writing`): for a descriptor
// that another program set not to wait (O_NONBLOCK), whose reads and
// writes then fail with EAGAIN instead. The setting is the description's,
// shared with that program, and stays as it is. False when the wait
// itself fails.
inline bool wait_until_ready(int fd, bool for_writing)
{
#if defined(_WIN32)
    (void)fd;
    (void)for_writing;
    return false;
#else
    pollfd one = {fd, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
    for (;;) {
        int n = poll(&one, 1, -1);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
#endif
}

// One read of up to `count` bytes, as read(2), but a descriptor that does
// not wait is waited on: the bytes read, 0 at the end, -1 after an error.
inline long read_waiting(int fd, unsigned char* to, int count)
{
    for (;;) {
#if defined(_WIN32)
        long got = _read(fd, to, static_cast<unsigned>(count));
#else
        long got = static_cast<long>(read(fd, to, static_cast<std::size_t>(count)));
#endif
        if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return got;
        if (errno != EINTR && !wait_until_ready(fd, false))
            return -1;
    }
}

// Reads up to `count` bytes at offset `at` into `to`, however many reads
// that takes; the bytes read, fewer only at the end of the file, or -1
// after a read error. Several threads may read one descriptor so at once.
// The file's position is left where it was, as pread leaves it: callers
// read on from it afterwards. (While threads read so at once, the position
// means nothing until the one that goes on sets it.)
#if defined(_WIN32)
inline int read_at(int fd, unsigned char* to, int count, long long at)
{
    // A read at an offset moves the position past what it read: it goes back.
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    LARGE_INTEGER none = {}, was = {};
    if (!SetFilePointerEx(file, none, &was, FILE_CURRENT))
        return -1;
    int got = 0;
    while (got < count) {
        OVERLAPPED place = {};
        place.Offset = static_cast<DWORD>(at + got);
        place.OffsetHigh = static_cast<DWORD>((at + got) >> 32);
        DWORD n = 0;
        if (!ReadFile(file, to + got, static_cast<DWORD>(count - got), &n, &place)) {
            bool ended = GetLastError() == ERROR_HANDLE_EOF;
            SetFilePointerEx(file, was, nullptr, FILE_BEGIN);
            return ended ? got : -1;
        }
        if (n == 0)
            break;
        got += static_cast<int>(n);
    }
    SetFilePointerEx(file, was, nullptr, FILE_BEGIN);
    return got;
}
#else
inline int read_at(int fd, unsigned char* to, int count, long long at)
{
    int got = 0;
    while (got < count) {
        ssize_t n = pread(fd, to + got, static_cast<std::size_t>(count - got), static_cast<off_t>(at + got));
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<int>(n);
    }
    return got;
}
#endif

#endif
