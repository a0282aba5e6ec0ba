// morphcut: Shift-JIS text in, chattora's corpus format out.
//
// Each input line is one text, cut into morphemes by chattora's rules, so
// that every line written is what chattora would have stored had it said
// that text. The input is read a block at a time and cut a piece at a time
// by the cutter (cut.h), whose state carries a line across pieces: a line of
// any length comes out as it would whole. Every line that gives a morpheme
// ends with a line end, so that no text is glued onto the next.
//
// Its output is most often appended to a corpus that chattora may be
// growing at the same time, so it leaves in whole lines, each write through
// the corpus library that chattora writes through too: under the corpus
// lock when the output is a file, at its end, on a line of its own. The
// lock is held for a write only, never while the input is waited for.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/command_line.h"
#include "cli/input_files.h"
#include "corpus/corpus_file.h"
#include "messages/messages.h"
#include "morphcut/cut_pieces.h"
#include "morphcut/cut_plain.h"
#include "os/file_names.h"
#include "os/std_streams.h"
#include "pieces/threads.h"
#include "scan/utf8_lines.h"

namespace {

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: morphcut [--sjis] [--] [FILE]...\n"
    "Cuts Shift-JIS text into the format of chattora's corpus morph.txt: one\n"
    "morpheme a line, cut as chattora cuts what it says, each input line closed\n"
    "with a line end. Reads the FILEs in order as one input, or standard input\n"
    "when there are none or for a FILE of -, and writes standard output; written\n"
    "to a file, it takes the lock that chattora takes.\n"
    "\n"
    "  --sjis       take every line as Shift-JIS: none is refused as UTF-8\n"
    OPERANDS_OPTIONS_HELP
    "\n"
#if defined(_WIN32)
    "Text in and out is Shift-JIS (code page 932): in cmd, run chcp 932 first to\n"
    "see it. Text in UTF-8 must be made Shift-JIS first (see README.txt): a line\n"
    "of UTF-8 is refused.  morphcut story.txt >> morph.txt\n"
    "The messages are readable in a console whatever its code page.\n"
#else
    "Text in and out is Shift-JIS (code page 932). From UTF-8:\n"
    "  iconv -c -f UTF-8 -t CP932 story.txt | morphcut >> morph.txt\n"
    "A line of UTF-8 is refused. Messages are UTF-8 at a UTF-8 terminal, Shift-JIS\n"
    "in files and pipes:\n"
    "  morphcut story.sjis 2>&1 >> morph.txt | iconv -f CP932 -t UTF-8\n"
#endif
    "A large regular file is cut on a thread for each 2 MiB, up to the processors\n"
    "it may run on; SUITE_THREADS=N takes N (1: one thread) whatever its size.\n"
    "The bytes are the same.\n"
    "SUITE_MESSAGES=utf-8 or sjis chooses the form of the messages anywhere.\n"
    "Exit status: 0 when the text was written, 1 after an error message (a FILE\n"
    "that cannot be read is named, and the others are cut).\n"
#if defined(_WIN32)
    "See README.txt beside the programs.\n";
#else
    "See morphcut(1).\n";
#endif
// A read is cut a step at a time, so that the output is flushed often
// enough to leave in writes of about OUTPUT_BLOCK bytes.
constexpr int CUT_STEP = 16384;
// What is on its way to standard output: whole lines leave together, in
// writes of about OUTPUT_BLOCK bytes (cut_pieces.h). A line is held until it
// is whole, so that no other writer's text lands inside it; only a line
// whose morphemes come to OUTPUT_BLOCK bytes leaves in parts, each part a
// write of its own.
struct output {
    // The corpus writer may put a line end before what it writes.
    unsigned char bytes[CORPUS_LINE_END_SIZE + OUTPUT_BLOCK + cut_output_bound(CUT_STEP)];
    int length;
    corpus_writer writer;
};

static_assert(CUT_FINISH_MAX <= cut_output_bound(CUT_STEP), "the buffer holds the input's end");

output pending;

// The input, watched for a line that looks like UTF-8: text that was never
// converted, whose bytes would go into the corpus for good. The cutter marks
// the lines that might (their first byte of 0x80 or above leads UTF-8, as
// Shift-JIS text almost never does); from such a line on, a piece at a
// time, the text is watched byte by byte, until a line is found or the
// marked line has turned out to be none.
bool watching = false;
utf8_watch watched = UTF8_WATCH_START;
int watched_output = 0;  // where the output of the line being watched begins in what is held

// Which file the input being cut is from, for the message that names a
// line of UTF-8 by its file and its line there; and whether lines are
// judged at all (--sjis says the text is Shift-JIS, whatever it looks like).
struct input_place {
    int file;                  // the operand, by the count of those opened
    const char* name;          // nullptr: standard input
    long long lines_before;    // the input's line ends before the file
    bool sjis_trusted;
};

input_place place = {-1, nullptr, 0, false};

// Writes the whole lines held, drops the rest (the line that looks like
// UTF-8, as far as it was cut) and ends with the message, status 1.
[[noreturn]] void refuse_utf8_line();

// A write of the output that did not go through ends the run, and nothing
// held goes out after it.
void fail_on_write(corpus_result written)
{
    if (written != CORPUS_WRITTEN)
        pending.length = 0;
    if (written == CORPUS_NOT_LOCKED)
        fail(MSG_STDOUT_LOCK_ERROR);
    if (written != CORPUS_WRITTEN)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
}

unsigned char* held()
{
    return pending.bytes + CORPUS_LINE_END_SIZE;
}

// Writes out the lines that are whole, or everything when `all`. A line
// that has come to OUTPUT_BLOCK bytes goes in part, which leaves less than
// OUTPUT_BLOCK held.
void flush_lines(bool all)
{
    int cut = pending.length;
    if (!all) {
        while (cut > 0 && held()[cut - 1] != '\n')
            cut--;
        if (pending.length - cut >= OUTPUT_BLOCK)
            cut = pending.length;
    }
    if (cut == 0)
        return;
    if (watching && watched.begun && cut > watched_output) {
        // the line being watched is too long to hold: judged on what is
        // held before its first part goes out, and no more after that
        if (line_so_far_looks_utf8(&watched)) {
            watched.found = watched.line;
            refuse_utf8_line();
        }
        pass_line(&watched);
    }
    fail_on_write(write_corpus(&pending.writer, held(), cut));
    std::memmove(held(), held() + cut, static_cast<std::size_t>(pending.length - cut));
    pending.length -= cut;
    watched_output = watched_output > cut ? watched_output - cut : 0;
}

// Cuts a step that is watched, a line at a time, each line watched before
// it is cut.
void cut_watched(cutter* c, const unsigned char* in, int count, bool last)
{
    for (int at = 0; at < count || (last && at == 0);) {
        const void* line_end = std::memchr(in + at, '\n', static_cast<std::size_t>(count - at));
        int end = line_end != nullptr ? static_cast<int>(static_cast<const unsigned char*>(line_end) - in) + 1 : count;
        if (!watched.begun)
            watched_output = pending.length;  // a line begins here
        watch_utf8(&watched, in + at, end - at);
        if (last && end == count)
            end_utf8_watch(&watched);
        if (watched.found != 0)
            refuse_utf8_line();
        pending.length += cut_text(c, in + at, end - at, held() + pending.length);
        if (end == at)
            break;
        at = end;
    }
    c->marked = 0;
    // Watched on while the line being read might still be one.
    watching = watched.valid && watched.high;
}

// Cuts one step, which follows whatever went through `c` before, into the
// output; at the input's end when `last`.
void cut_step(cutter* c, const unsigned char* in, int count, bool last)
{
    if (watching) {
        cut_watched(c, in, count, last);
        return;
    }
    const cutter before = *c;
    const int held_before = pending.length;
    pending.length += cut_text(c, in, count, held() + pending.length);
    if (!c->marked || place.sjis_trusted) {
        c->marked = 0;
        return;
    }
    // Again, watched. The line being cut when the piece began has only
    // bytes below 0x80 so far, and no output, or is no UTF-8: its first
    // byte of 0x80 or above was none that leads UTF-8.
    *c = before;
    pending.length = held_before;
    watching = true;
    watched = UTF8_WATCH_START;
    watched.line = before.lines + 1;
    watched.begun = true;
    watched.valid = before.line_plain != 0;
    watched_output = held_before;
    cut_watched(c, in, count, last);
}

// Cuts in[0, count), the input at its end when `last`, into the output,
// flushing whole lines as it fills. What is left after a flush is less than
// OUTPUT_BLOCK, so the next piece always has room.
void cut_input(cutter* c, const unsigned char* in, int count, bool last)
{
    for (int done = 0; done < count || (last && done == 0); done += CUT_STEP) {
        int piece = count - done < CUT_STEP ? count - done : CUT_STEP;
        cut_step(c, in + done, piece, last && done + piece == count);
        if (pending.length >= OUTPUT_BLOCK)
            flush_lines(false);
        if (count == 0)
            break;
    }
}

// The message that names the input's line of UTF-8, and the end: by its
// file and its line there (a line that began in the file before, with no
// line end at its end, is the file's first).
[[noreturn]] void end_at_utf8_line(long long line)
{
    decimal in_file = decimal_of(line - place.lines_before);
    if (place.name == nullptr)
        fail(MSG_UTF8_STDIN_REFUSED, {in_file.text});
    fail(MSG_UTF8_FILE_REFUSED, {place.name, in_file.text});
}

void refuse_utf8_line()
{
    pending.length = watched_output;
    flush_lines(true);
    end_at_utf8_line(watched.found);
}

// The file that the bytes about to be cut come from.
void note_file(const input_files* in, const cutter* c)
{
    if (place.file != in->next)
        place = {in->next, in->name, c->lines, place.sjis_trusted};
}

// Before a message: the lines that are whole go out, so that it comes
// after them.
void write_whole_lines()
{
    flush_lines(false);
}

// Where the last line end of file[from, to) is: the offset just after it,
// or -1 when the last LAST_LINE_LOOK bytes hold none (a file with no end of
// lines in sight is for one thread).
constexpr long long LAST_LINE_LOOK = 1 << 20;

long long after_last_line_end(int fd, long long from, long long to)
{
    static unsigned char block[READ_BLOCK];
    for (long long end = to; end > from && to - end < LAST_LINE_LOOK;) {
        long long start = end - READ_BLOCK > from ? end - READ_BLOCK : from;
        int want = static_cast<int>(end - start);
        if (read_at(fd, block, want, start) != want)
            return -1;
        for (int k = want; k > 0; k--) {
            if (block[k - 1] == '\n')
                return start + k;
        }
        end = start;
    }
    return -1;
}

// The whole lines of the current file from `at` to `to`, just after its
// last line end, cut in pieces on `worth` threads, with the cutter at a
// line start. Returns where the pieces stopped, and leaves the file there:
// `to`, or the line start of a piece that stood aside for a long line,
// which one thread goes through (`at` when that came first, or when the
// pieces' memory cannot be had: then *threads becomes 1).
long long cut_in_pieces(input_files* in, cutter* c, int worth, int* threads, long long at, long long to)
{
    flush_lines(true);  // the lines before, all whole
    note_file(in, c);
    cut_pieces pieces = {&pending.writer, c->lines, CORPUS_WRITTEN, 0, -1, place.sjis_trusted};
    int read_error = 0;
    if (work_in_pieces(pieces, in->fd, at, to, worth, &read_error) == PIECES_DECLINED) {
        *threads = 1;  // no memory for the pieces: one thread, as ever
        return at;
    }
    fail_on_write(pieces.written);
    if (pieces.utf8_line != 0)
        end_at_utf8_line(pieces.utf8_line);
    if (read_error != 0) {
        give_up_current(in, read_error);
        return to;
    }
    c->lines = pieces.lines;
    long long stopped = pieces.resume_at >= 0 ? pieces.resume_at : to;
    seek_file(in->fd, stopped, SEEK_SET);
    return stopped;
}

// Where one thread goes on alone: the rest of a file whose end has no line
// end in sight; and after pieces stood aside for a long line, a stretch of
// pieces that doubles each time they stand aside again, so that the
// threads of a file of long lines do not read ahead and cut for nothing at
// every line start.
struct alone_stretch {
    int file;          // the operand; -1: none
    long long until;   // the file's offset up to which; -1: its end
    long long pieces;  // the stretch's length the next time, in pieces
};

constexpr long long MOST_PIECES_ALONE = 64;

bool pieces_may_start(const alone_stretch& alone, int file, long long at)
{
    return file != alone.file || (alone.until >= 0 && at >= alone.until);
}

void after_pieces(alone_stretch* alone, int file, long long stopped, long long to)
{
    if (stopped == to) {
        alone->pieces = 1;
        return;
    }
    *alone = {file, stopped + alone->pieces * PIECE_SIZE, alone->pieces};
    if (alone->pieces < MOST_PIECES_ALONE)
        alone->pieces *= 2;
}

// Cuts the input up to its next line end, so that the cutter is at a line
// start (true) for pieces to follow; the bytes read past it go back to the
// current file, which they all came from. Sets *ended when the input ended
// first.
bool cut_to_line_end(input_files* in, cutter* c, unsigned char* block, bool* ended)
{
    int got = read_input(in, block, READ_BLOCK, '\n');
    note_file(in, c);
    const void* line_end = std::memchr(block, '\n', static_cast<std::size_t>(got));
    if (line_end == nullptr) {
        *ended = input_over(in);
        cut_input(c, block, got, *ended);
        return false;
    }
    int count = static_cast<int>(static_cast<const unsigned char*>(line_end) - block) + 1;
    seek_file(in->fd, count - got, SEEK_CUR);
    cut_input(c, block, count, false);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    take_command_line(&argc, &argv);
    start_messages("morphcut", write_whole_lines);
    int answered = answer_help_or_version(argc, argv, "morphcut", HELP, chosen_way_name(CUT_WAYS));
    if (answered >= 0)
        return answered;
    if (!take_operands(&argc, argv, MSG_USAGE_MORPHCUT, "--sjis", &place.sjis_trusted))
        return 1;
    binary_stdin();
    binary_stdout();  // the line ends written are the host's already
    // A file is written as a corpus is; what it is must be known.
    file_kind kind = kind_of(STDOUT_FD);
    if (kind == KIND_UNKNOWN)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    bool kept_by_other = false;
    int view = kind == KIND_REGULAR ? open_read_view(STDOUT_FD, &kept_by_other) : -1;
    if (kept_by_other)
        fail(MSG_STDOUT_LOCK_ERROR);
    pending.writer = corpus_writer_of(STDOUT_FD, view, kind);

    static unsigned char block[READ_BLOCK];
    static cutter cut = CUTTER_START;
    input_files in = input_from(argc, argv, 1);
    int threads = threads_allowed();
    bool at_line_start = true;
    bool ended = false;
    alone_stretch alone = {-1, -1, 1};
    while (!ended) {
        long long at = 0, size = 0;
        if (threads > 1 && at_a_file(&in) && file_for_pieces(in.fd, &at, &size) &&
            threads_for(size - at, cut_pieces::PIECE, threads, threads_asked_for()) > 1 && pieces_may_start(alone, in.next, at)) {
            if (!at_line_start) {
                at_line_start = cut_to_line_end(&in, &cut, block, &ended);
                continue;
            }
            long long to = after_last_line_end(in.fd, at, size);
            int worth = to >= 0 ? threads_for(to - at, cut_pieces::PIECE, threads, threads_asked_for()) : 1;
            if (to < 0) {
                alone = {in.next, -1, 1};  // its end is looked at once, not at every line start
            } else if (worth > 1) {
                long long stopped = cut_in_pieces(&in, &cut, worth, &threads, at, to);
                after_pieces(&alone, in.next, stopped, to);
                if (stopped != at)
                    continue;
            }
        }
        int got = read_input(&in, block, READ_BLOCK);
        ended = input_over(&in);
        note_file(&in, &cut);
        cut_input(&cut, block, got, ended);
        at_line_start = got == 0 ? at_line_start : block[got - 1] == '\n';
    }
    // The input's last line may have no line end.
    pending.length += finish_cut(&cut, held() + pending.length);
    flush_lines(true);
    close_read_view(view, STDOUT_FD);
    if (close(STDOUT_FD) != 0)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    return in.failed ? 1 : 0;
}
