// Messages to standard error, each one whole line in one write, so that the
// lines of runs that share standard error never tear, whatever they hold.
#ifndef MESSAGES_MESSAGE_LINE_H
#define MESSAGES_MESSAGE_LINE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Writes the parts as one line; the last one ends it with its line end. A
// part from outside, such as a file name, may be of any length.
inline void put_message_parts(std::initializer_list<const char*> parts)
{
    std::size_t total = 0;
    for (const char* part : parts)
        total += std::strlen(part);
    char small[512] = {};  // (set, or gcc sees a read of it that the copies below rule out)
    char* line = total <= sizeof small ? small : static_cast<char*>(std::malloc(total));
    if (line == nullptr) {  // no memory for a long line: the parts one after another
        for (const char* part : parts)
            std::fputs(part, stderr);
        return;
    }
    std::size_t at = 0;
    for (const char* part : parts) {
        std::size_t n = std::strlen(part);
        std::memcpy(line + at, part, n);
        at += n;
    }
    std::fwrite(line, 1, total, stderr);
    if (line != small)
        std::free(line);
}

inline void put_message_line(const char* first, const char* middle = "", const char* last = "")
{
    put_message_parts({first, middle, last});
}

// Ends the program with status 1 after one message line; what is already
// on its way to standard output goes first.
[[noreturn]] inline void fail_with(const char* message)
{
    std::fflush(stdout);
    put_message_line(message);
    std::exit(1);
}

#endif
