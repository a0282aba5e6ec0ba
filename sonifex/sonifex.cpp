// sonifex: decimal integers on standard input become an 8-bit mono PCM WAV
// file, one sample per value, modulo 256.
//
// The file is created before any input is read and written front to back,
// never sought, so a pipe or /dev/stdout works as the output. Its header
// holds the number of samples, so it is written once the input has ended,
// or the reading was interrupted.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/command_line.h"
#include "cli/command_messages.h"
#include "cli/settings_messages.h"
#include "messages/messages.h"
#include "os/file_names.h"
#include "os/interruptions.h"
#include "os/std_streams.h"
#include "os/write_all.h"
#include "sonifex/samples.h"
#include "sonifex/wav_header.h"
#include "sonifex/wav_output.h"

namespace {

// The options, by their rows.
enum option_id { OPTION_RATE, OPTION_COUNT };
const option_row OPTIONS[OPTION_COUNT] = {{"--rate", true}};

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: sonifex [--rate N] [--] FILE\n"
    "Reads whitespace-separated decimal integers (an optional + or - and digits)\n"
    "from standard input and writes each, modulo 256, as one sample of an 8-bit\n"
    "mono PCM WAV file (8000 samples a second, or --rate N) named FILE; at most\n"
    "320000 samples.\n"
#if defined(_WIN32)
    "The file is created (or emptied) before any input is read, and written once\n"
    "the input ends, as its header holds the length; a file that holds anything\n"
    "but a WAV file is refused and left as it is. FILE may be - for standard\n"
    "output, but not the console. -- ends the options: a FILE whose name starts\n"
    "with - is named after it, or as .\\-name.\n"
    "From the console, end the input with Ctrl-Z and Enter. Stopped while it reads\n"
    "(Ctrl-C, Ctrl-Break), it writes the samples read so far and ends as stopped.\n"
#else
    "The file is created (or emptied) before any input is read, and written once\n"
    "the input ends, as its header holds the length; a file that holds anything\n"
    "but a WAV file is refused and left as it is. FILE may be - for standard\n"
    "output, but not a terminal. -- ends the options: a FILE whose name starts\n"
    "with - is named after it, or as ./-name.\n"
    "From a terminal, end the input with Ctrl-D. Stopped while it reads (Ctrl-C,\n"
    "SIGTERM, SIGHUP), it writes the samples read so far and ends as stopped.\n"
#endif
    "\n"
    "  --rate N     N samples a second, 1 to 1000000, in place of 8000; the value\n"
    "               goes after = or as the next argument, the last one given wins\n"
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
    "See README.txt, in the folder above the programs.\n";
#else
    "See sonifex(1).\n";
#endif

// The write error of the output, named as the user named it.
int fail_to_write(const char* path, int error)
{
    if (std::strcmp(path, "-") == 0)
        say(MSG_STDOUT_WRITE_ERROR, {}, error);
    else
        say(MSG_FILE_WRITE_ERROR, {path}, error);
    return 1;
}

// Why the output was not opened, said; the status.
int refuse_output(const char* path, const wav_output& out)
{
    switch (out.opened) {
    case WAV_OPENED:
        break;
    case WAV_CANNOT_OPEN:
        say(MSG_FILE_OPEN_ERROR, {path}, out.error);
        break;
    case WAV_NOT_A_WAV:
        say(MSG_NOT_A_WAV_FILE, {path});
        break;
    case WAV_IS_INPUT:
        say(MSG_STDIN_IS_OUTPUT);
        break;
    case WAV_TO_A_TERMINAL:
        say(MSG_WAV_TO_A_TERMINAL);
        break;
    }
    return 1;
}

// The bytes that a bad value met, as a person reads them in the message:
// printable ASCII as it is, any other byte as \xNN, so that every form of
// the message stays valid text.
struct shown_bytes {
    char text[16];
};

shown_bytes shown(const sample_reading& r)
{
    shown_bytes s = {};
    int at = 0;
    for (int k = 0; k < r.met_count; k++) {
        unsigned char b = r.met[k];
        if (b >= 0x20 && b < 0x7F)
            s.text[at++] = static_cast<char>(b);
        else
            at += std::snprintf(s.text + at, sizeof s.text - static_cast<std::size_t>(at), "\\x%02X", b);
    }
    return s;
}

// What stopped the reading, said; whether the values were read as asked.
bool tell_reading(const sample_reading& r)
{
    switch (r.stop) {
    case SAMPLES_AT_END:
    case SAMPLES_INTERRUPTED:
        return true;
    case SAMPLES_AT_LIMIT:
        say(MSG_SAMPLE_LIMIT);
        return true;
    case SAMPLES_AT_BAD_VALUE:
        say(MSG_NOT_A_NUMBER, {decimal_of(r.line), decimal_of(r.column), ours(shown(r).text)});
        return false;
    case SAMPLES_AT_READ_ERROR:
        say(MSG_STDIN_READ_ERROR, {}, r.error);
        return false;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    take_command_line(&argc, &argv);
    start_messages("sonifex");
    take_simd_setting();
    const command_line command = read_command_line(argc, argv, OPTIONS, OPTION_COUNT);
    int answered = answer_command_line(command, "sonifex", HELP, MSG_USAGE_SONIFEX, sample_way_name());
    if (answered >= 0)
        return answered;
    if (command.operand_count != 1) {
        if (command.operand_count > 1)
            say_refused_argument(command.operands[1], MSG_USAGE_SONIFEX);
        else
            say(MSG_USAGE_SONIFEX);
        return 1;
    }
    unsigned long long rate = SAMPLE_RATE;
    if (command.options[OPTION_RATE].given &&
        !option_number(command, OPTIONS, OPTION_RATE, 1, MOST_SAMPLE_RATE, MSG_USAGE_SONIFEX, &rate))
        return 1;
    const char* path = command.operands[0];
    wav_output out = open_wav_output(path);
    if (out.opened != WAV_OPENED)
        return refuse_output(path, out);

    binary_stdin();
    if (is_terminal(STDIN_FD) && is_terminal(STDERR_FD))
        say(MSG_VALUES_FROM_A_TERMINAL);
    static unsigned char samples[MAX_SAMPLES];
    // Stopped while it reads, it keeps what it read: the file holds those
    // samples, and the run ends as the interruption would have ended it.
    catch_interruptions();
    sample_reading reading = read_samples(samples, STDIN_FD);
    stop_catching_interruptions();
    bool read_as_asked = tell_reading(reading);

    wav_header header;
    write_wav_header(reading.count, static_cast<std::uint32_t>(rate), &header);
    int write_error = 0;
    if (write_all(out.fd, header.bytes, header.length) != header.length ||
        write_all(out.fd, samples, reading.count) != reading.count)
        write_error = errno != 0 ? errno : EIO;
    if (close(out.fd) != 0 && write_error == 0)
        write_error = errno != 0 ? errno : EIO;
    if (write_error != 0)
        return fail_to_write(path, write_error);
    if (interrupted())
        end_as_interrupted();
    return read_as_asked ? 0 : 1;
}
