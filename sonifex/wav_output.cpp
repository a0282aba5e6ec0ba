// The output of sonifex opened so that only an empty file or a WAV file is
// ever emptied (see wav_output.h).
#include "sonifex/wav_output.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "os/file_io.h"
#include "os/file_names.h"
#include "os/std_streams.h"

namespace {

#if defined(_WIN32)
constexpr int WRITE_ONLY = _O_WRONLY;
constexpr int READ_WRITE = _O_RDWR;
constexpr int CREATE = _O_CREAT;
#else
constexpr int WRITE_ONLY = O_WRONLY;
constexpr int READ_WRITE = O_RDWR;
constexpr int CREATE = O_CREAT;
#endif

// Whether the name is a file that is no regular one (a FIFO, a device),
// which is opened for writing alone: read and written, a FIFO would keep a
// reader of its own, and never tell the writer that the real one left.
bool names_other_than_a_file(const char* name)
{
#if defined(_WIN32)
    (void)name;
    return false;
#else
    struct stat st;
    return stat(name, &st) == 0 && !S_ISREG(st.st_mode);
#endif
}

// Whether the regular file open at fd begins as a WAV file: "RIFF", a
// size, "WAVE". One that cannot be read does not.
bool begins_as_wav(int fd)
{
    unsigned char start[12];
    return read_at(fd, start, 12, 0) == 12 && std::memcmp(start, "RIFF", 4) == 0 &&
           std::memcmp(start + 8, "WAVE", 4) == 0;
}

// The opened file judged: a regular file that holds bytes must hold a WAV
// file, and must not be standard input; then it is emptied.
wav_output judged(int fd)
{
    wav_output out;
    out.fd = fd;
    out.opened = WAV_OPENED;
    const long long size = regular_file_size(fd);
    if (size < 0)
        return out;  // a pipe, a device: written as it is
    if (same_file(identity_of(fd), identity_of(STDIN_FD)))
        out.opened = WAV_IS_INPUT;
    else if (size > 0 && !begins_as_wav(fd))
        out.opened = WAV_NOT_A_WAV;
    else if (!truncate_file(fd, 0)) {
        out.opened = WAV_CANNOT_OPEN;
        out.error = errno;
    }
    if (out.opened != WAV_OPENED) {
        close(fd);
        out.fd = -1;
    }
    return out;
}

}  // namespace

wav_output open_wav_output(const char* path)
{
    wav_output out;
    if (std::strcmp(path, "-") == 0) {
        if (is_terminal(STDOUT_FD)) {
            out.opened = WAV_TO_A_TERMINAL;
            return out;
        }
        binary_stdout();
        out.opened = WAV_OPENED;
        out.fd = STDOUT_FD;
        return out;
    }
    int fd = -1;
    if (!names_other_than_a_file(path)) {
        fd = open_name(path, READ_WRITE | CREATE, 0666);
        // A file that the user may write but not read, or a name that has
        // turned out to be no regular file since: written only.
        if (fd >= 0 && regular_file_size(fd) < 0) {
            close(fd);
            fd = -1;
        } else if (fd < 0 && errno != EACCES && errno != EISDIR) {
            out.error = errno;
            return out;
        }
    }
    if (fd < 0)
        fd = open_name(path, WRITE_ONLY | CREATE, 0666);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    return judged(fd);
}
