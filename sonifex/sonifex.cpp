// sonifex: decimal integers on standard input become an 8-bit mono PCM WAV
// file, one sample per value, modulo 256.
//
// The file is created before any input is read and written front to back,
// never sought, so a pipe or /dev/stdout works as the output. Its header
// holds the number of samples, so it is written once the input has ended,
// or the reading was interrupted.
#include <cstdio>

#include "cli/command_line.h"
#include "os/file_names.h"
#include "os/interruptions.h"
#include "messages/message_line.h"
#include "sonifex/samples.h"
#include "sonifex/wav_header.h"
#include "os/std_streams.h"

namespace {

// 使い方　sonifex 出力ファイル名: the program's own message, for a wrong command line
const char USAGE[] =
    "\x8E\x67\x82\xA2\x95\xFB\x81\x40sonifex \x8F\x6F\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\n";
// エラー　ファイル%sをオープンできません / エラー　ファイル%sに書き込めません
const char FILE_ERROR[] = "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8B";
const char CANNOT_OPEN[] =
    "\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n";
const char CANNOT_WRITE[] = "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: sonifex FILE\n"
    "Reads whitespace-separated decimal integers (an optional + or - and digits)\n"
    "from standard input and writes each, modulo 256, as one sample of an 8-bit\n"
    "mono PCM WAV file (8000 samples a second) named FILE; at most 320000 samples.\n"
#if defined(_WIN32)
    "The file is created (or emptied) before any input is read, and written once\n"
    "the input ends, as its header holds the length. Name a file: con is the\n"
    "console, not standard output, and takes no WAV.\n"
    "From the console, end the input with Ctrl-Z and Enter. Stopped while it reads\n"
    "(Ctrl-C, Ctrl-Break), it writes the samples read so far and ends as stopped.\n"
    "FILE is a file name even when it starts with -: sonifex -h writes .\\-h.\n"
#else
    "The file is created (or emptied) before any input is read, and written once\n"
    "the input ends, as its header holds the length; /dev/stdout will do.\n"
    "From a terminal, end the input with Ctrl-D. Stopped while it reads (Ctrl-C,\n"
    "SIGTERM, SIGHUP), it writes the samples read so far and ends as stopped.\n"
    "FILE is a file name even when it starts with -: sonifex -h writes ./-h.\n"
#endif
    "\n"
    "  --help       print this help and exit (as the only argument)\n"
    "  --version    print the version and the fast path taken, and exit\n"
    "\n"
#if defined(_WIN32)
    "Messages are Shift-JIS (code page 932) text: in cmd, run chcp 932 first to\n"
    "see them.\n"
#else
    "Messages are Shift-JIS (code page 932) text. On a UTF-8 terminal read them\n"
    "through iconv:  sonifex tone.wav < values.txt 2>&1 | iconv -f CP932 -t UTF-8\n"
#endif
    "Exit status: 0 when the file holds every value, 1 after an error message.\n"
#if defined(_WIN32)
    "See README.txt beside the programs.\n";
#else
    "See sonifex(1).\n";
#endif

// The message names the file, whatever the length of its name.
int fail_on_file(const char* path, const char* what)
{
    put_message_line(FILE_ERROR, path, what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    take_command_line(&argc, &argv);
    int answered = answer_help_or_version(argc, argv, "sonifex", HELP, chosen_way_name(SAMPLE_WAYS));
    if (answered >= 0)
        return answered;
    if (argc != 2) {
        put_message_line(USAGE);
        return 1;
    }
    const char* path = argv[1];
    std::FILE* out = fopen_name(path, true);
    if (out == nullptr)
        return fail_on_file(path, CANNOT_OPEN);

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
    bool write_failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || write_failed)
        return fail_on_file(path, CANNOT_WRITE);
    if (interrupted())
        end_as_interrupted();
    return input_failed ? 1 : 0;
}
