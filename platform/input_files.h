// The input of a filter: its file operands read in order as one input, as
// cat joins them, "-" standing for standard input; standard input alone
// when there are none.
//
// A file that cannot be opened or read gets a message that names it, and
// the input goes on with the next one; the filter then ends with status 1,
// once the others are filtered.
#ifndef PLATFORM_INPUT_FILES_H
#define PLATFORM_INPUT_FILES_H

#include <cstdio>
#include <cstring>

#include "message_line.h"

struct input_files {
    int count;             // the operands
    char** names;
    int next;              // the operand to open next
    std::FILE* current;    // nullptr between files
    const char* name;      // of the current file; nullptr for standard input
    bool failed;           // a file could not be opened or read
};

// The operands argv[first, argc); standard input when there are none.
inline input_files input_from(int argc, char** argv, int first)
{
    static char dash[] = "-";
    static char* standard_input[] = {dash};
    if (argc <= first)
        return {1, standard_input, 0, nullptr, nullptr, false};
    return {argc - first, argv + first, 0, nullptr, nullptr, false};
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

// Opens the next operand; false when there is none left.
inline bool open_next(input_files* in)
{
    while (in->current == nullptr) {
        if (in->next == in->count)
            return false;
        const char* name = in->names[in->next++];
        if (std::strcmp(name, "-") == 0) {
            in->current = stdin;
            in->name = nullptr;
        } else if ((in->current = std::fopen(name, "rb")) != nullptr) {
            in->name = name;
        } else {
            put_message_line(FILE_ERROR, name, CANNOT_OPEN);
            in->failed = true;
        }
    }
    return true;
}

// Done with the current file; a read error gets its message.
inline void close_current(input_files* in)
{
    if (std::ferror(in->current)) {
        if (in->name == nullptr)
            put_message_line(STDIN_READ_ERROR);
        else
            put_message_line(FILE_ERROR, in->name, CANNOT_READ);
        in->failed = true;
    }
    if (in->current != stdin)
        std::fclose(in->current);
    else
        std::clearerr(stdin);
    in->current = nullptr;
}

}  // namespace input_files_detail

// Fills buffer[0, size) from the input, across files; returns the bytes
// read, fewer than size only at the end of the whole input.
inline int read_input(input_files* in, unsigned char* buffer, int size)
{
    int got = 0;
    while (got < size && input_files_detail::open_next(in)) {
        got += static_cast<int>(std::fread(buffer + got, 1, static_cast<std::size_t>(size - got), in->current));
        if (got < size)
            input_files_detail::close_current(in);
    }
    return got;
}

#endif
