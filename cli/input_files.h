// The input of a filter: its file operands read in order as one input, as
// cat joins them, "-" standing for standard input; standard input alone
// when there are none.
//
// A file that cannot be opened or read is noted, with the cause, and the
// input goes on with the next one; so is an input that is the very file
// standard output writes to and still has bytes to read: reading it would
// read back the filter's own output, for ever. The filter says each note
// once it has written the output of the bytes read before it, and ends
// with status 1 once the others are filtered.
//
// Each read gives bytes of one file, so that the caller writes what they
// give before the next file is opened, and a note about that file comes
// after the output of everything read before it.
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

#include "os/file_io.h"
#include "os/file_names.h"
#include "os/std_streams.h"
#include "os/write_all.h"

// What went wrong with a file of the input.
enum input_trouble {
    INPUT_CANNOT_OPEN,  // it could not be opened: nothing of it was read
    INPUT_CANNOT_READ,  // a read failed: the file was given up there, after what was read of it
    INPUT_IS_OUTPUT,    // it is the file that standard output writes to: nothing of it was read
};

struct input_note {
    input_trouble trouble = INPUT_CANNOT_OPEN;
    const char* name = nullptr;  // the file; nullptr: standard input
    int error = 0;               // the errno of the call that failed; 0: none
};

struct input_files {
    int count = 0;               // the operands
    char** names = nullptr;
    int next = 0;                // the operand to open next
    int fd = -1;                 // -1 between files
    const char* name = nullptr;  // of the current file; nullptr for standard input
    long long bytes_read = 0;    // of the current file
    bool failed = false;         // a file could not be opened or read
    bool noted = false;          // `note` waits for the caller to say it
    input_note note;
    file_identity output;        // the file that standard output writes to, if any
};

// The operands names[0, count); standard input when there are none.
inline input_files input_from(int count, char** names)
{
    static char dash[] = "-";
    static char* standard_input[] = {dash};
    input_files in;
    in.count = count;
    in.names = names;
    in.output = identity_of(STDOUT_FD);
    if (count == 0) {
        in.count = 1;
        in.names = standard_input;
    }
    return in;
}

// The note that waits, taken: the caller says it, and whether there was
// one.
inline bool take_note(input_files* in, input_note* note)
{
    if (!in->noted)
        return false;
    *note = in->note;
    in->noted = false;
    return true;
}

namespace input_files_detail {

#if defined(_WIN32)
constexpr int READ_ONLY = _O_RDONLY;
#else
constexpr int READ_ONLY = O_RDONLY;
#endif

inline void note(input_files* in, input_trouble trouble, const char* name, int error)
{
    in->failed = true;
    in->noted = true;
    in->note.trouble = trouble;
    in->note.name = name;
    in->note.error = error;
}

inline void close_current(input_files* in)
{
    if (in->fd != STDIN_FD)
        close(in->fd);
    in->fd = -1;
}

// Opens the next operand; false when none is left, or when it could not
// be opened or read (noted).
inline bool open_next(input_files* in)
{
    if (in->next == in->count)
        return false;
    const char* name = in->names[in->next++];
    bool standard = std::strcmp(name, "-") == 0;
    in->name = standard ? nullptr : name;
    in->bytes_read = 0;
    in->fd = standard ? STDIN_FD : open_name(name, READ_ONLY);
    if (in->fd < 0) {
        // Windows opens no folder, where POSIX opens one and fails its read.
        if (names_a_directory(name))
            note(in, INPUT_CANNOT_READ, name, EISDIR);
        else
            note(in, INPUT_CANNOT_OPEN, name, errno);
        return false;
    }
    if (same_file(identity_of(in->fd), in->output) && has_bytes_left(in->fd)) {
        note(in, INPUT_IS_OUTPUT, in->name, 0);
        close_current(in);
        return false;
    }
    return true;
}

// Some bytes of the current file: what one read gives, 0 at its end, -1
// after a read error (errno). A descriptor that does not wait (standard
// input shared with a program that set it so) is waited on.
inline int read_some(input_files* in, unsigned char* buffer, int size)
{
    int got = static_cast<int>(read_waiting(in->fd, buffer, size));
    if (got > 0)
        in->bytes_read += got;
    return got;
}

}  // namespace input_files_detail

// Whether there is a file to read from: the current one, or the next that
// opens; false at the end of the operands, or with a note that the caller
// says before it asks again.
inline bool at_a_file(input_files* in)
{
    return in->fd >= 0 || (!in->noted && input_files_detail::open_next(in));
}

// Whether every byte of the input has been read: no file is open, and
// none is left to open.
inline bool input_read_through(const input_files* in)
{
    return in->fd < 0 && in->next == in->count;
}

// Whether the whole input has been read, and its last note taken.
inline bool input_over(const input_files* in)
{
    return in->fd < 0 && in->next == in->count && !in->noted;
}

// Done with the current file, which a read failed on with `error`: noted,
// and closed.
inline void give_up_current(input_files* in, int error)
{
    input_files_detail::note(in, INPUT_CANNOT_READ, in->name, error != 0 ? error : EIO);
    input_files_detail::close_current(in);
}

// Fills buffer[0, size) from the current file, or the next that opens;
// returns the bytes read. It stops short at the end of that file (the
// whole input is over when input_over says so), after a read that brought
// the byte `stop` (none when it is -1), which ends the input, or at a note
// (a file that cannot be opened, or that a read failed on after the bytes
// returned, which were read from it). in->name is the file's name
// (nullptr: standard input), and stays so after its end.
inline int read_input(input_files* in, unsigned char* buffer, int size, int stop = -1)
{
    int got = 0;
    while (got < size && !in->noted && (in->fd >= 0 || (got == 0 && input_files_detail::open_next(in)))) {
        int n = input_files_detail::read_some(in, buffer + got, size - got);
        if (n < 0) {
            give_up_current(in, errno);
            break;
        }
        if (n == 0) {
            input_files_detail::close_current(in);
            break;
        }
        if (stop >= 0 && std::memchr(buffer + got, stop, static_cast<std::size_t>(n)) != nullptr)
            return got + n;
        got += n;
    }
    return got;
}

#endif
