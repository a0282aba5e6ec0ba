// What main answers when its command line asks for no run: the help text or
// the version printed, or the refusal of an argument said with the usage
// line after it.
#ifndef CLI_COMMAND_MESSAGES_H
#define CLI_COMMAND_MESSAGES_H

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/command_line.h"
#include "messages/messages.h"
#include "os/std_streams.h"
#include "os/write_all.h"

// Writes text to standard output and closes it; the errno of what failed,
// 0 when it all went out.
inline int print_and_close(const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    if (write_all(STDOUT_FD, reinterpret_cast<const unsigned char*>(text), length) != length)
        return errno != 0 ? errno : EIO;
    return close(STDOUT_FD) != 0 ? errno : 0;
}

// The answer to a command line that asks for no run, and the status; -1
// when it asks for a run. The version names the fast path that this host
// takes, on a line of its own, for a program that has one.
inline int answer_command_line(const command_line& c, const char* program, const char* help, message_id usage,
                               const char* fast_path = nullptr)
{
    char version[128];
    int error = 0;
    switch (c.verdict) {
    case COMMAND_RUN:
        return -1;
    case COMMAND_HELP:
        error = print_and_close(help);
        break;
    case COMMAND_VERSION:
        if (fast_path != nullptr)
            std::snprintf(version, sizeof version, "%s %s\nfast path: %s\n", program, SUITE_VERSION, fast_path);
        else
            std::snprintf(version, sizeof version, "%s %s\n", program, SUITE_VERSION);
        error = print_and_close(version);
        break;
    case COMMAND_ALONE:
        say_with_usage(MSG_STANDS_ALONE, {c.argument}, usage);
        return 1;
    case COMMAND_UNKNOWN:
        say_refused_argument(c.argument, usage);
        return 1;
    case COMMAND_NO_VALUE:
        say_with_usage(MSG_OPTION_NEEDS_VALUE, {c.argument, ours(program)}, usage);
        return 1;
    }
    if (error != 0) {
        say(MSG_STDOUT_WRITE_ERROR, {}, error);
        return 1;
    }
    return 0;
}

// The value of an option, rows[row], as a whole number from least to
// most; false after its refusal, said with the range and the usage line.
inline bool option_number(const command_line& c, const option_row* rows, int row, unsigned long long least,
                          unsigned long long most, message_id usage, unsigned long long* value)
{
    const char* text = c.options[row].value;
    if (whole_number_in(text, least, most, value))
        return true;
    say_with_usage(MSG_OPTION_OUT_OF_RANGE,
                   {ours(rows[row].name), text, decimal_of(static_cast<long long>(least)),
                    decimal_of(static_cast<long long>(most))},
                   usage);
    return false;
}

#endif
