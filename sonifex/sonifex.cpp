// sonifex: decimal integers on standard input become an 8-bit mono PCM WAV
// file, one sample per value, modulo 256.
//
// The file is created before any input is read and written front to back,
// never sought, so a pipe or /dev/stdout works as the output. Its header
// holds the number of samples, so it is written once the input has ended,
// or the reading was interrupted.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command_line.h"
#include "messages/messages.h"
#include "os/file_names.h"
#include "os/interruptions.h"
#include "os/std_streams.h"
#include "sonifex/samples.h"
#include "sonifex/wav_header.h"

namespace {

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: sonifex [--] FILE\n"
    "Reads whitespace-separated decimal integers (an optional + or - and digits)\n"
    "from standard input and writes each, modulo 256, as one sample of an 8-bit\n"
    "mono PCM WAV file (8000 samples a second) named FILE; at most 320000 samples.\n"
#if defined(_WIN32)
    "The file is created (or emptied) before any input is read, and written once\n"
    "the input ends, as its header holds the length; FILE may be - for standard\n"
    "output (con is the console, which takes no WAV). -- ends the options: a FILE\n"
    "whose name starts with - is named after it, or as .\\-name.\n"
    "From the console, end the input with Ctrl-Z and Enter. Stopped while it reads\n"
    "(Ctrl-C, Ctrl-Break), it writes the samples read so far and ends as stopped.\n"
#else
    "The file is created (or emptied) before any input is read, and written once\n"
    "the input ends, as its header holds the length; FILE may be - for standard\n"
    "output. -- ends the options: a FILE whose name starts with - is named after\n"
    "it, or as ./-name.\n"
    "From a terminal, end the input with Ctrl-D. Stopped while it reads (Ctrl-C,\n"
    "SIGTERM, SIGHUP), it writes the samples read so far and ends as stopped.\n"
#endif
    "\n"
    "  --help       print this help and exit (as the only argument)\n"
    "  --version    print the version and the fast path taken, and exit\n"
    "  --           end the options: the argument after it is FILE\n"
    "\n"
#if defined(_WIN32)
    "Messages are readable in a console whatever its code page, and Shift-JIS\n"
    "(code page 932) text in files and pipes, which cmd shows after chcp 932.\n"
#else
    "Messages are UTF-8 at a UTF-8 terminal, and Shift-JIS (code page 932) text in\n"
    "files and pipes:  sonifex tone.wav < values.txt 2>&1 | iconv -f CP932 -t UTF-8\n"
    "SUITE_MESSAGES=utf-8 or sjis chooses anywhere.\n"
#endif
    "Exit status: 0 when the file holds every value, 1 after an error message.\n"
#if defined(_WIN32)
    "See README.txt beside the programs.\n";
#else
    "See sonifex(1).\n";
#endif

// The output file, or standard output for "-", in binary.
std::FILE* open_output(const char* path)
{
    if (std::strcmp(path, "-") != 0)
        return fopen_name(path, true);
    binary_stdout();
    return stdout;
}

// The write error of the output, named as the user named it.
int fail_to_write(const char* path, int error)
{
    if (std::strcmp(path, "-") == 0)
        say(MSG_STDOUT_WRITE_ERROR, {}, error);
    else
        say(MSG_FILE_WRITE_ERROR, {path}, error);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    take_command_line(&argc, &argv);
    start_messages("sonifex");
    int answered = answer_help_or_version(argc, argv, "sonifex", HELP, chosen_way_name(SAMPLE_WAYS));
    if (answered >= 0)
        return answered;
    if (!take_operands(&argc, argv, MSG_USAGE_SONIFEX))
        return 1;
    if (argc != 2) {
        if (argc > 2)
            say_refused_argument(argv[2], MSG_USAGE_SONIFEX);
        else
            say(MSG_USAGE_SONIFEX);
        return 1;
    }
    const char* path = argv[1];
    std::FILE* out = open_output(path);
    if (out == nullptr) {
        say(MSG_FILE_OPEN_ERROR, {path}, errno);
        return 1;
    }

    binary_stdin();
    static unsigned char samples[MAX_SAMPLES];
    bool input_failed = false;
    // Stopped while it reads, it keeps what it read: the file holds those
    // samples, and the run ends as the interruption would have ended it.
    catch_interruptions();
    int count = read_samples(samples, stdin, &input_failed);
    stop_catching_interruptions();

    write_wav_header(count, out);
    std::fwrite(samples, 1, static_cast<std::size_t>(count), out);
    int write_error = std::ferror(out) != 0 ? (errno != 0 ? errno : EIO) : 0;
    if (std::fclose(out) != 0 && write_error == 0)
        write_error = errno != 0 ? errno : EIO;
    if (write_error != 0)
        return fail_to_write(path, write_error);
    if (interrupted())
        end_as_interrupted();
    return input_failed ? 1 : 0;
}
