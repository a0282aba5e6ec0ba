// runsift: keep only the kanji and katakana runs of Shift-JIS text.
//
// Reads its files (standard input when there are none) as one input, up to
// its end or its first 0xFF byte, and writes each run of kanji or of
// katakana (the long-vowel mark counts as katakana), with a line end where
// a run gives way to another class. Everything else is dropped. Input is
// read a buffer at a time, so any size works in fixed memory; an input that
// fits one buffer is read whole before output starts. A large regular file
// is sifted in pieces on several threads, with the same bytes as one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/command_line.h"
#include "os/file_io.h"
#include "os/file_names.h"
#include "cli/input_files.h"
#include "runsift/sift_pieces.h"
#include "os/std_streams.h"
#include "pieces/threads.h"
#include "scan/utf8_lines.h"
#include "os/write_all.h"

namespace {

// エラー　標準出力に書き込めません
const char WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9"
    "\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

// 使い方　runsift [--] [ファイル名...]: the program's own message, for an
// option it does not know
const char USAGE[] = "\x8E\x67\x82\xA2\x95\xFB\x81\x40runsift [--] [\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC...]\n";

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: runsift [--] [FILE]...\n"
    "Writes only the kanji and katakana of Shift-JIS text (the long-vowel mark\n"
    "counts as katakana), a line end where a run of them gives way to another\n"
    "class; everything else is dropped. Reads the FILEs in order as one input, or\n"
    "standard input when there are none or for a FILE of -, up to its end or its\n"
    "first 0xFF byte, and writes standard output.\n"
    "\n"
    FILTER_OPTIONS_HELP
    "\n"
#if defined(_WIN32)
    "Text in and out and the messages are Shift-JIS (code page 932): in cmd, run\n"
    "chcp 932 first to see them. Text in UTF-8 must be saved as Shift-JIS first.\n"
#else
    "Text in and out and the messages are Shift-JIS (code page 932). From and to\n"
    "UTF-8:  iconv -c -f UTF-8 -t CP932 notes.txt | runsift 2>&1 | iconv -f CP932 -t UTF-8\n"
#endif
    "A large regular file is filtered on one thread for each processor the program\n"
    "may run on; SUITE_THREADS=N takes N at most (1: one thread), with the same bytes.\n"
    "Exit status: 0 when the input was filtered, 1 after an error message (a FILE\n"
    "that cannot be read is named, and the others are filtered).\n"
#if defined(_WIN32)
    "See README.txt beside the programs.\n";
#else
    "See runsift(1).\n";
#endif

// The start of each file, and of standard input, is looked at for a line
// that looks like UTF-8: a text that was never converted comes out as
// nonsense, and one warning line, once a run, says why. The output stays
// what it would be. Only the start: a file that was never converted shows
// it in its first lines, and watching every line would cost the filter
// more than all else it does but the sifting.
constexpr int UTF8_LOOK_BYTES = RUN_BUFFER_SIZE;

struct utf8_look {
    int file;  // the operand looked at, by input_files' count of those opened
    int seen;  // its bytes looked at
    utf8_watch watch;
    bool warned;
};

utf8_look look = {-1, 0, UTF8_WATCH_START, false};

void warn_of_utf8(const input_files* in, long long line)
{
    char number[24];
    std::snprintf(number, sizeof number, "%lld", line);
    if (in->name == nullptr)
        put_message_parts({UTF8_STDIN_WARNING, number, UTF8_LINE_MESSAGE});
    else
        put_message_parts({UTF8_FILE_WARNING, in->name, UTF8_FILE_WARNING_END, number, UTF8_LINE_MESSAGE});
}

// The look of the input: the next bytes of the current file, or its end
// when count is 0.
void look_for_utf8(const input_files* in, const unsigned char* bytes, int count)
{
    if (look.warned)
        return;
    if (look.file != in->next) {
        look.file = in->next;
        look.seen = 0;
        look.watch = UTF8_WATCH_START;
    }
    if (look.seen == UTF8_LOOK_BYTES)
        return;
    int n = count < UTF8_LOOK_BYTES - look.seen ? count : UTF8_LOOK_BYTES - look.seen;
    watch_utf8(&look.watch, bytes, n);
    look.seen += n;
    if (count == 0)
        end_utf8_watch(&look.watch);
    else if (look.seen == UTF8_LOOK_BYTES && look.watch.found == 0 && line_so_far_looks_utf8(&look.watch))
        look.watch.found = look.watch.line;  // a line cut off where the look ends: judged so far
    if (look.watch.found != 0) {
        look.warned = true;
        warn_of_utf8(in, look.watch.found);
    }
}

// The start of a file that is sifted in pieces, read for the look on its
// own, from `from`, where its pieces begin.
void look_at_start(const input_files* in, unsigned char* buffer, long long from, long long to)
{
    if (look.warned || (look.file == in->next && look.seen == UTF8_LOOK_BYTES))
        return;
    int want = to - from < UTF8_LOOK_BYTES ? static_cast<int>(to - from) : UTF8_LOOK_BYTES;
    int got = read_at(in->fd, buffer, want, from);
    if (got < 0)
        return;  // the pieces meet the same error and report it
    const void* marker = std::memchr(buffer, END_MARKER, static_cast<std::size_t>(got));
    int before = marker != nullptr ? static_cast<int>(static_cast<const unsigned char*>(marker) - buffer) : got;
    if (before > 0)
        look_for_utf8(in, buffer, before);
    if (marker != nullptr || got < want)
        look_for_utf8(in, buffer, 0);
}

// The output of one buffer of input goes out in one write.
constexpr int OUTPUT_SIZE = sift_output_bound(RUN_BUFFER_SIZE);
constexpr int STDOUT_FD = 1;

// Fills `buffer` with up to RUN_BUFFER_SIZE bytes of the input. Returns the
// number of data bytes; sets *ended when the input is over: at its end, or
// at a 0xFF byte, which ends it just as well. What was read past that byte
// goes back to a file that can take it, so that the input is left just
// past it.
int read_block(input_files* in, unsigned char* buffer, bool* ended)
{
    int count = read_input(in, buffer, RUN_BUFFER_SIZE, END_MARKER);
    *ended = count < RUN_BUFFER_SIZE;
    const void* marker = std::memchr(buffer, END_MARKER, static_cast<std::size_t>(count));
    if (marker != nullptr) {
        int data = static_cast<int>(static_cast<const unsigned char*>(marker) - buffer);
        seek_file(in->fd, data + 1 - count, SEEK_CUR);  // the bytes after it all came from the current file
        count = data;
        *ended = true;
    }
    return count;
}

void write_out(const unsigned char* bytes, int count)
{
    if (write_all(STDOUT_FD, bytes, count) != count)
        fail_with(WRITE_ERROR);
}

// The rest of the current file, a regular one, up to the size it has now,
// in pieces on several threads. Returns whether the input has ended (at a
// 0xFF byte); the file is left where one thread reading it would leave it,
// for what it holds beyond that size, read on as usual.
bool sift_in_pieces(input_files* in, run_state* state, long long from, long long to, int threads)
{
    static unsigned char out[sift_output_bound(1)];
    if (state->lead_pending) {  // a pair across two files: its second byte first
        unsigned char second = 0;
        int got = read_at(in->fd, &second, 1, from);
        if (got < 0) {
            give_up_current(in);
            return false;
        }
        if (got == 0)
            return false;
        if (second == END_MARKER) {
            seek_file(in->fd, from + 1, SEEK_SET);
            return true;
        }
        write_out(out, sift_runs(state, &second, 1, out));
        from++;
    }
    sift_pieces pieces = {state, STDOUT_FD, false, false, -1};
    bool read_failed = false;
    work_in_pieces(pieces, in->fd, from, to, threads, &read_failed);
    if (pieces.write_failed)
        fail_with(WRITE_ERROR);
    if (read_failed) {
        give_up_current(in);
        return false;
    }
    seek_file(in->fd, pieces.ended ? pieces.marker + 1 : to, SEEK_SET);
    return pieces.ended;
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    take_command_line(&argc, &argv);
    int answered = answer_help_or_version(argc, argv, "runsift", HELP, chosen_way_name(SIFT_WAYS));
    if (answered >= 0)
        return answered;
    if (!take_file_operands(&argc, argv, USAGE))
        return 1;
    binary_stdin();

    static unsigned char input[RUN_BUFFER_SIZE];
    static unsigned char output[OUTPUT_SIZE];
    run_state state = RUN_STATE_START;
    input_files in = input_from(argc, argv, 1);
    in.look = look_for_utf8;

    const int threads = threads_allowed();
    bool ended = false;
    while (!ended) {
        long long at = 0, size = 0;
        if (threads > 1 && at_a_file(&in) && worth_pieces(in.fd, &at, &size)) {
            look_at_start(&in, input, at, size);
            ended = sift_in_pieces(&in, &state, at, size, threads);
            continue;
        }
        int count = read_block(&in, input, &ended);
        write_out(output, sift_runs(&state, input, count, output));
    }
    write_out(output, finish_runs(&state, output));
    if (close(STDOUT_FD) != 0)
        fail_with(WRITE_ERROR);
    return in.failed ? 1 : 0;
}
