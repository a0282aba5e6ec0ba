// What every program of the suite takes from its command line, read by one
// table of the options that the program has: --help and --version, which
// stand alone; "--", which ends the options; the program's own options,
// as --name, or --name=value and --name value where it takes a value, a
// repeated one's last value winning, no abbreviation taken. Any other
// argument that starts with "-" (and is not "-") is an option that the
// program does not know. What was asked is returned; main says the rest.
#ifndef CLI_COMMAND_LINE_H
#define CLI_COMMAND_LINE_H

#include <cstring>

#ifndef SUITE_VERSION
#error "SUITE_VERSION comes from the project version in CMake"
#endif

// One option of a program's table.
struct option_row {
    const char* name;         // with its dashes: "--sjis"
    bool takes_value = false;
};

// The most options that a program's table holds.
constexpr int MOST_OPTIONS = 16;

// What the command line said of one option of the table.
struct option_given {
    bool given = false;
    const char* value = nullptr;  // its last value, for one that takes a value
    int at = 0;                   // the argument it was last given in: the later wins
};

enum command_verdict {
    COMMAND_RUN,       // the options and the operands below
    COMMAND_HELP,      // --help, alone
    COMMAND_VERSION,   // --version, alone
    COMMAND_ALONE,     // --help or --version with another argument: `argument`
    COMMAND_UNKNOWN,   // an argument that starts with "-" and is no option: `argument`
    COMMAND_NO_VALUE,  // an option that takes a value came last, with none: `argument`
};

struct command_line {
    command_verdict verdict = COMMAND_RUN;
    const char* argument = nullptr;
    option_given options[MOST_OPTIONS];  // by their rows in the table
    int operand_count = 0;               // the operands, argv[1, 1 + operand_count) on return
    char** operands = nullptr;
};

namespace command_line_detail {

// The row that the argument names, and where its value begins after "="
// (nullptr: none); -1 for no row.
inline int row_of(const char* argument, const option_row* rows, int row_count, const char** value)
{
    const char* equals = std::strchr(argument, '=');
    const std::size_t length = equals != nullptr ? static_cast<std::size_t>(equals - argument) : std::strlen(argument);
    for (int k = 0; k < row_count; k++) {
        if (std::strlen(rows[k].name) == length && std::strncmp(argument, rows[k].name, length) == 0) {
            *value = equals != nullptr ? equals + 1 : nullptr;
            return equals != nullptr && !rows[k].takes_value ? -1 : k;
        }
    }
    return -1;
}

inline bool is_help_or_version(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0;
}

}  // namespace command_line_detail

// Reads argv[1, argc) by the table rows[0, row_count). The operands (every
// argument that is no option, "-" too, and every argument after the first
// "--") are moved to argv[1, ...), in order.
inline command_line read_command_line(int argc, char** argv, const option_row* rows, int row_count)
{
    using namespace command_line_detail;
    command_line c;
    c.operands = argv + 1;
    int k = 1;
    for (; k < argc && std::strcmp(argv[k], "--") != 0; k++) {
        if (is_help_or_version(argv[k])) {
            c.verdict = argc == 2 ? (argv[k][2] == 'h' ? COMMAND_HELP : COMMAND_VERSION) : COMMAND_ALONE;
            c.argument = argv[k];
            return c;
        }
    }
    int kept = 1;
    for (k = 1; k < argc; k++) {
        if (std::strcmp(argv[k], "--") == 0) {
            k++;
            break;
        }
        if (argv[k][0] != '-' || argv[k][1] == '\0') {
            argv[kept++] = argv[k];
            continue;
        }
        const char* value = nullptr;
        int row = row_of(argv[k], rows, row_count, &value);
        if (row < 0 || row >= MOST_OPTIONS) {
            c.verdict = COMMAND_UNKNOWN;
            c.argument = argv[k];
            return c;
        }
        if (rows[row].takes_value && value == nullptr) {
            if (k + 1 == argc) {
                c.verdict = COMMAND_NO_VALUE;
                c.argument = argv[k];
                return c;
            }
            value = argv[++k];
        }
        c.options[row] = {true, value, k};
    }
    for (; k < argc; k++)
        argv[kept++] = argv[k];
    c.operand_count = kept - 1;
    return c;
}

// The value of an option as a whole number from least to most: decimal
// digits only, no sign and no space. False for any other text.
inline bool whole_number_in(const char* text, unsigned long long least, unsigned long long most,
                            unsigned long long* value)
{
    unsigned long long n = 0;
    if (*text == '\0')
        return false;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p < '0' || *p > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (digit > most || n > (most - digit) / 10)
            return false;  // past the most, and so past any number it could become
        n = n * 10 + digit;
    }
    if (n < least)
        return false;
    *value = n;
    return true;
}

// The lines of --help for what every program takes.
#define HELP_AND_VERSION_HELP                                                        \
    "  --help       print this help and exit (alone)\n"                             \
    "  --version    print the version and the fast path taken, and exit (alone)\n"

// The lines of --help for the options that a filter takes.
#if defined(_WIN32)
#define OPERANDS_NAME_WITH_DASH "               whose name starts with - is named so, or as .\\-name\n"
#else
#define OPERANDS_NAME_WITH_DASH "               whose name starts with - is named so, or as ./-name\n"
#endif
#define OPERANDS_OPTIONS_HELP                                                        \
    HELP_AND_VERSION_HELP                                                            \
    "  --           end the options: every argument after it is a FILE; a FILE\n"   \
    OPERANDS_NAME_WITH_DASH

#endif
