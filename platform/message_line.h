// Messages to standard error, each one whole line in one write, so that the
// lines of runs that share standard error never tear, whatever they hold.
#ifndef PLATFORM_MESSAGE_LINE_H
#define PLATFORM_MESSAGE_LINE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Writes the three parts as one line; the last one ends it with its line
// end. A part from outside, such as a file name, may be of any length.
inline void put_message_line(const char* first, const char* middle = "", const char* last = "")
{
    std::size_t a = std::strlen(first), b = std::strlen(middle), c = std::strlen(last);
    char small[512];
    char* line = a + b + c <= sizeof small ? small : static_cast<char*>(std::malloc(a + b + c));
    if (line == nullptr) {  // no memory for a long line: the parts one after another
        std::fputs(first, stderr);
        std::fputs(middle, stderr);
        std::fputs(last, stderr);
        return;
    }
    std::memcpy(line, first, a);
    std::memcpy(line + a, middle, b);
    std::memcpy(line + a + b, last, c);
    std::fwrite(line, 1, a + b + c, stderr);
    if (line != small)
        std::free(line);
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
