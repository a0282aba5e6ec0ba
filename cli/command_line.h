// What every program of the suite takes from its command line: --help and
// --version when one of them is the only argument, and "--", which ends
// the options. Any other argument that starts with "-" (and is not "-") is
// an option that the program does not know.
#ifndef CLI_COMMAND_LINE_H
#define CLI_COMMAND_LINE_H

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "messages/messages.h"

#ifndef SUITE_VERSION
#error "SUITE_VERSION comes from the project version in CMake"
#endif

// Writes the usage text or "NAME VERSION" to standard output when the only
// argument is --help or --version, and returns the exit status; -1 when the
// command line is anything else. A program with fast paths names the one
// that this host takes, on a line of its own after the version.
inline int answer_help_or_version(int argc, char** argv, const char* name, const char* usage,
                                  const char* fast_path = nullptr)
{
    if (argc != 2)
        return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", name, SUITE_VERSION);
        if (fast_path != nullptr)
            std::printf("fast path: %s\n", fast_path);
    } else {
        return -1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
        say(MSG_STDOUT_WRITE_ERROR, {}, errno);
        return 1;
    }
    return 0;
}

// The lines of --help for the options that take_operands takes.
#if defined(_WIN32)
#define OPERANDS_NAME_WITH_DASH "               whose name starts with - is named so, or as .\\-name\n"
#else
#define OPERANDS_NAME_WITH_DASH "               whose name starts with - is named so, or as ./-name\n"
#endif
#define OPERANDS_OPTIONS_HELP                                                        \
    "  --help       print this help and exit (as the only argument)\n"              \
    "  --version    print the version and the fast path taken, and exit\n"         \
    "  --           end the options: every argument after it is a FILE; a FILE\n"   \
    OPERANDS_NAME_WITH_DASH

// The operands, argv[1, *argc) on return: every argument, "-" too, but the
// first "--", which ends the options and makes every argument after it an
// operand, and `option` (nullptr: none), the one option that the program
// has, before it, which sets *given. Any other argument before "--" that
// starts with "-" and is not "-" is refused: named, with the usage line,
// and false returned, before anything is read.
inline bool take_operands(int* argc, char** argv, message_id usage, const char* option = nullptr,
                          bool* given = nullptr)
{
    int kept = 1;
    int k = 1;
    for (; k < *argc; k++) {
        if (std::strcmp(argv[k], "--") == 0) {
            k++;
            break;
        }
        if (option != nullptr && std::strcmp(argv[k], option) == 0) {
            *given = true;
            continue;
        }
        if (argv[k][0] == '-' && argv[k][1] != '\0') {
            say_refused_argument(argv[k], usage);
            return false;
        }
        argv[kept++] = argv[k];
    }
    for (; k < *argc; k++)
        argv[kept++] = argv[k];
    *argc = kept;
    return true;
}

#endif
