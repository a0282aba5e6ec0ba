// The input of a filter: its file operands read in order as one input, as
// cat joins them, "-" standing for standard input; standard input alone
// when there are none.
//
// A file that cannot be opened or read gets a message that names it, and
// the input goes on with the next one; the filter then ends with status 1,
// once the others are filtered. So does an input that is the very file
// standard output writes to and still has bytes to read: reading it would
// read back the filter's own output, for ever.
#ifndef CLI_INPUT_FILES_H
#define CLI_INPUT_FILES_H

#include <cstring>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "os/file_io.h"
#include "os/file_names.h"
#include "messages/message_line.h"

struct input_files {
    int count;              // the operands
    char** names;
    int next;               // the operand to open next
    int fd;                 // -1 between files
    const char* name;       // of the current file; nullptr for standard input
    bool read_failed;       // a read of the current file failed
    bool failed;            // a file could not be opened or read
    file_identity output;   // the file that standard output writes to, if any
    // Shown the bytes of each read of the current file before they are
    // used (those before the stop byte, when the read brought it), and an
    // empty count where that file's input ends; none when nullptr.
    void (*look)(const input_files* in, const unsigned char* bytes, int count);
};

constexpr int STDIN_FD = 0;

// The operands argv[first, argc); standard input when there are none.
inline input_files input_from(int argc, char** argv, int first)
{
    static char dash[] = "-";
    static char* standard_input[] = {dash};
    input_files in = {argc - first, argv + first, 0, -1, nullptr, false, false, identity_of(1), nullptr};
    if (argc <= first) {
        in.count = 1;
        in.names = standard_input;
    }
    return in;
}

namespace input_files_detail {

// エラー　ファイル%sをオープンできません / を読み込めません
const char FILE_ERROR[] = "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8B";
const char CANNOT_OPEN[] = "\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n";
const char CANNOT_READ[] = "\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
// エラー　標準入力を読み込めません
const char STDIN_READ_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x93\xFC\x97\xCD\x82\xF0"
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

#if defined(_WIN32)
constexpr int READ_ONLY = _O_RDONLY;
#else
constexpr int READ_ONLY = O_RDONLY;
#endif

inline void report_unreadable(input_files* in)
{
    if (in->name == nullptr)
        put_message_line(STDIN_READ_ERROR);
    else
        put_message_line(FILE_ERROR, in->name, CANNOT_READ);
    in->failed = true;
}

inline void close_current(input_files* in)
{
    if (in->fd != STDIN_FD)
        close(in->fd);
    in->fd = -1;
}

// Opens the next operand; false when there is none left.
inline bool open_next(input_files* in)
{
    while (in->fd < 0) {
        if (in->next == in->count)
            return false;
        const char* name = in->names[in->next++];
        bool standard = std::strcmp(name, "-") == 0;
        in->name = standard ? nullptr : name;
        in->read_failed = false;
        in->fd = standard ? STDIN_FD : open_name(name, READ_ONLY);
        if (in->fd < 0) {
            put_message_line(FILE_ERROR, name, names_a_directory(name) ? CANNOT_READ : CANNOT_OPEN);
            in->failed = true;
        } else if (same_file(identity_of(in->fd), in->output) && has_bytes_left(in->fd)) {
            report_unreadable(in);
            close_current(in);
        }
    }
    return true;
}

// Done with the current file; a read error gets its message.
inline void finish_current(input_files* in)
{
    if (in->read_failed)
        report_unreadable(in);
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
        in->read_failed = true;
        return 0;
    }
    return got;
}

// Whether there is a file to read from: the current one, or the next that
// can be opened; false at the end of the operands.
inline bool at_a_file(input_files* in)
{
    return input_files_detail::open_next(in);
}

// Done with the current file, which a read failed on: its message.
inline void give_up_current(input_files* in)
{
    in->read_failed = true;
    input_files_detail::finish_current(in);
}

// Fills buffer[0, size) from the input, across files; returns the bytes
// read, fewer than size only at the end of the whole input, or after a read
// that brought the byte `stop` (none when it is -1), which ends the input:
// no file after it is opened.
inline int read_input(input_files* in, unsigned char* buffer, int size, int stop = -1)
{
    int got = 0;
    while (got < size && input_files_detail::open_next(in)) {
        int n = read_some(in, buffer + got, size - got);
        const void* stopped = stop >= 0 ? std::memchr(buffer + got, stop, static_cast<std::size_t>(n)) : nullptr;
        if (in->look != nullptr) {
            int before = stopped != nullptr ? static_cast<int>(static_cast<const unsigned char*>(stopped) - (buffer + got)) : n;
            if (before > 0)
                in->look(in, buffer + got, before);
            if (n == 0 || stopped != nullptr)
                in->look(in, buffer + got, 0);
        }
        if (n == 0)
            input_files_detail::finish_current(in);
        if (stopped != nullptr)
            return got + n;
        got += n;
    }
    return got;
}

#endif
