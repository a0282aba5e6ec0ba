// runsift: keep only the kanji and katakana runs of Shift-JIS text.
//
// Reads its files (standard input when there are none) as one input, up to
// its end or its first 0xFF byte, and writes each run of kanji or of
// katakana (the long-vowel mark counts as katakana), with a line end where
// a run gives way to another class. Everything else is dropped. Input is
// read a buffer at a time, so any size works in fixed memory; an input that
// fits one buffer is read whole before output starts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "command_line.h"
#include "input_files.h"
#include "sift_plain.h"
#include "std_streams.h"
#include "write_all.h"

namespace {

// エラー　標準出力に書き込めません
const char WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9"
    "\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: runsift [FILE]...\n"
    "Writes only the kanji and katakana of Shift-JIS text (the long-vowel mark\n"
    "counts as katakana), a line end where a run of them gives way to another\n"
    "class; everything else is dropped. Reads the FILEs in order as one input, or\n"
    "standard input when there are none or for a FILE of -, up to its end or its\n"
    "first 0xFF byte, and writes standard output.\n"
    "\n"
    "  --help       print this help and exit (as the only argument)\n"
    "  --version    print the version and the fast path taken, and exit\n"
    "\n"
    "Text in and out and the messages are Shift-JIS (code page 932). From and to\n"
    "UTF-8:  iconv -c -f UTF-8 -t CP932 notes.txt | runsift 2>&1 | iconv -f CP932 -t UTF-8\n"
    "Exit status: 0 when the input was filtered, 1 after an error message (a FILE\n"
    "that cannot be read is named, and the others are filtered).\n"
    "See runsift(1).\n";

// The output of one buffer of input goes out in one write.
constexpr int OUTPUT_SIZE = sift_output_bound(RUN_BUFFER_SIZE);
constexpr int STDOUT_FD = 1;

// Fills `buffer` with up to RUN_BUFFER_SIZE bytes of the input. Returns the
// number of data bytes; sets *ended when the input is over: at its end, or
// at a 0xFF byte, which ends it just as well.
int read_block(input_files* in, unsigned char* buffer, bool* ended)
{
    int count = read_input(in, buffer, RUN_BUFFER_SIZE);
    *ended = count < RUN_BUFFER_SIZE;
    const void* marker = std::memchr(buffer, END_MARKER, static_cast<std::size_t>(count));
    if (marker != nullptr) {
        count = static_cast<int>(static_cast<const unsigned char*>(marker) - buffer);
        *ended = true;
    }
    return count;
}

void write_out(const unsigned char* bytes, int count)
{
    if (write_all(STDOUT_FD, bytes, count) != count)
        fail_with(WRITE_ERROR);
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    int answered = answer_help_or_version(argc, argv, "runsift", HELP, chosen_way_name(SIFT_WAYS));
    if (answered >= 0)
        return answered;
    binary_stdin();

    static unsigned char input[RUN_BUFFER_SIZE];
    static unsigned char output[OUTPUT_SIZE];
    run_state state = RUN_STATE_START;
    input_files in = input_from(argc, argv, 1);

    bool ended = false;
    while (!ended) {
        int count = read_block(&in, input, &ended);
        write_out(output, sift_runs(&state, input, count, output));
    }
    write_out(output, finish_runs(&state, output));
    if (close(STDOUT_FD) != 0)
        fail_with(WRITE_ERROR);
    return in.failed ? 1 : 0;
}
