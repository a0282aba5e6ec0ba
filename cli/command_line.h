// The two options that every program of the suite answers when it is given
// nothing else: --help and --version. Any other command line is the
// program's own: a file name for sonifex, file operands for runsift and
// morphcut (after the options, of which they know only --), a usage error
// for chattora.
#ifndef CLI_COMMAND_LINE_H
#define CLI_COMMAND_LINE_H

#include <cstdio>
#include <cstring>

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
        // エラー　標準出力に書き込めません
        std::fputs("\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n", stderr);
        return 1;
    }
    return 0;
}

// The options of a filter, as its --help lists them: those above, and the
// "--" that take_file_operands below takes.
#if defined(_WIN32)
#define FILTER_NAME_WITH_DASH "               whose name starts with - is named so, or as .\\-name\n"
#else
#define FILTER_NAME_WITH_DASH "               whose name starts with - is named so, or as ./-name\n"
#endif
#define FILTER_OPTIONS_HELP                                                          \
    "  --help       print this help and exit (as the only argument)\n"              \
    "  --version    print the version and the fast path taken, and exit\n"         \
    "  --           end the options: every argument after it is a FILE; a FILE\n"   \
    FILTER_NAME_WITH_DASH

// The file operands of a filter, argv[1, *argc) on return: every argument,
// "-" (standard input) too, but the first "--", which ends the options and
// makes every argument after it a file. An argument before it that starts
// with "-" and is not "-" is no option the filter knows: returns false, the
// usage line written, and nothing read. A file whose name starts with "-"
// is named ./-name or after "--".
inline bool take_file_operands(int* argc, char** argv, const char* usage_line)
{
    for (int k = 1; k < *argc; k++) {
        if (std::strcmp(argv[k], "--") == 0) {
            for (int j = k; j + 1 < *argc; j++)
                argv[j] = argv[j + 1];
            (*argc)--;
            return true;
        }
        if (argv[k][0] == '-' && argv[k][1] != '\0') {
            std::fputs(usage_line, stderr);
            return false;
        }
    }
    return true;
}

#endif
