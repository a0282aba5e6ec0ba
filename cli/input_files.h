// The input of a filter: its file operands read in order as one input, as
// cat joins them, "-" standing for standard input; standard input alone
// when there are none.
//
// A file that cannot be opened or read gets a message that names it, with
// the cause, and the input goes on with the next one; the filter then ends
// with status 1, once the others are filtered. So does an input that is
// the very file standard output writes to and still has bytes to read:
// reading it would read back the filter's own output, for ever.
//
// Each read gives bytes of one file, so that the caller writes what they
// give before the next file is opened, and a message about that file comes
// after the output of everything read before it; a read error met after
// bytes of the same read is said at the next read, once those bytes are
// out.
#ifndef CLI_INPUT_FILES_H
#define CLI_INPUT_FILES_H

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "messages/messages.h"
#include "os/file_io.h"
#include "os/file_names.h"
#include "os/std_streams.h"

// A message about a file, held until the bytes read before it are out.
struct held_message {
    bool held;
    message_id id;
    const char* name;
    int error;
};

struct input_files {
    int count;              // the operands
    char** names;
    int next;               // the operand to open next
    int fd;                 // -1 between files
    const char* name;       // of the current file; nullptr for standard input
    long long bytes_read;   // of the current file
    int read_error;         // the errno of a read of the current file that failed; 0: none
    bool failed;            // a file could not be opened or read
    held_message held;
    file_identity output;   // the file that standard output writes to, if any
};


// The operands argv[first, argc); standard input when there are none.
inline input_files input_from(int argc, char** argv, int first)
{
    static char dash[] = "-";
    static char* standard_input[] = {dash};
    input_files in = {argc - first, argv + first, 0, -1, nullptr, 0, 0, false, {false, MSG_STDIN_READ_ERROR, nullptr, 0},
                      identity_of(1)};
    if (argc <= first) {
        in.count = 1;
        in.names = standard_input;
    }
    return in;
}

namespace input_files_detail {

#if defined(_WIN32)
constexpr int READ_ONLY = _O_RDONLY;
#else
constexpr int READ_ONLY = O_RDONLY;
#endif

// Says the message now when nothing read waits for its output (`waiting`
// is 0), else holds it for the next read.
inline void report(input_files* in, message_id id, const char* name, int error, int waiting)
{
    in->failed = true;
    if (waiting > 0) {
        in->held = {true, id, name, error};
        return;
    }
    if (name != nullptr)
        say(id, {name}, error);
    else
        say(id, {}, error);
}

inline void say_held(input_files* in)
{
    if (!in->held.held)
        return;
    in->held.held = false;
    report(in, in->held.id, in->held.name, in->held.error, 0);
}

inline void report_unreadable(input_files* in, int error, int waiting)
{
    if (in->name == nullptr)
        report(in, MSG_STDIN_READ_ERROR, nullptr, error, waiting);
    else
        report(in, MSG_FILE_READ_ERROR, in->name, error, waiting);
}

inline void close_current(input_files* in)
{
    if (in->fd != STDIN_FD)
        close(in->fd);
    in->fd = -1;
}

// Opens the next operand that can be read; false when none is left.
inline bool open_next(input_files* in)
{
    say_held(in);
    while (in->fd < 0) {
        if (in->next == in->count)
            return false;
        const char* name = in->names[in->next++];
        bool standard = std::strcmp(name, "-") == 0;
        in->name = standard ? nullptr : name;
        in->bytes_read = 0;
        in->read_error = 0;
        in->fd = standard ? STDIN_FD : open_name(name, READ_ONLY);
        if (in->fd < 0) {
            // Windows opens no folder, where POSIX opens one and fails its read.
            if (names_a_directory(name))
                report(in, MSG_FILE_READ_ERROR, name, EISDIR, 0);
            else
                report(in, MSG_FILE_OPEN_ERROR, name, errno, 0);
        } else if (same_file(identity_of(in->fd), in->output) && has_bytes_left(in->fd)) {
            report(in, standard ? MSG_STDIN_IS_OUTPUT : MSG_FILE_IS_OUTPUT, in->name, 0, 0);
            close_current(in);
        }
    }
    return true;
}

// Done with the current file; a read error gets its message.
inline void finish_current(input_files* in, int waiting)
{
    if (in->read_error != 0)
        report_unreadable(in, in->read_error, waiting);
    close_current(in);
}

}  // namespace input_files_detail

// Some bytes of the current file into buffer[0, size): what one read gives,
// or 0 at its end or after a read error, which finish_current reports.
inline int read_some(input_files* in, unsigned char* buffer, int size)
{
#if defined(_WIN32)
    int got = _read(in->fd, buffer, static_cast<unsigned>(size));
#else
    int got = static_cast<int>(read(in->fd, buffer, static_cast<std::size_t>(size)));
#endif
    if (got < 0) {
        in->read_error = errno != 0 ? errno : EIO;
        return 0;
    }
    in->bytes_read += got;
    return got;
}

// Whether there is a file to read from: the current one, or the next that
// can be opened; false at the end of the operands.
inline bool at_a_file(input_files* in)
{
    return input_files_detail::open_next(in);
}

// Whether the whole input has been read, and every message about it said.
inline bool input_over(const input_files* in)
{
    return in->fd < 0 && in->next == in->count && !in->held.held;
}

// Done with the current file, which a read failed on with `error`: its
// message.
inline void give_up_current(input_files* in, int error)
{
    in->read_error = error;
    input_files_detail::finish_current(in, 0);
}

// Fills buffer[0, size) from the current file, or the next that can be
// opened; returns the bytes read: fewer than size at the end of that file
// (the whole input is over when input_over says so), or after a read that
// brought the byte `stop` (none when it is -1), which ends the input: no
// file after it is opened. in->name is the file's name (nullptr: standard
// input), and stays so after its end.
inline int read_input(input_files* in, unsigned char* buffer, int size, int stop = -1)
{
    int got = 0;
    while (got < size && (in->fd >= 0 || (got == 0 && input_files_detail::open_next(in)))) {
        int n = read_some(in, buffer + got, size - got);
        const void* stopped = stop >= 0 ? std::memchr(buffer + got, stop, static_cast<std::size_t>(n)) : nullptr;
        if (n == 0)
            input_files_detail::finish_current(in, got);
        if (stopped != nullptr)
            return got + n;
        got += n;
    }
    return got;
}

#endif
