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
#include "os/held_signals.h"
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
struct held_output {
    unsigned char bytes[OUTPUT_BLOCK + cut_output_bound(CUT_STEP)];
    int length;
    corpus_writer writer;
};

static_assert(CUT_FINISH_MAX <= cut_output_bound(CUT_STEP), "the buffer holds the input's end");

// The gate on text in UTF-8: text that was never converted, whose bytes
// would go into the corpus for good. The cut stops before the first byte
// of 0x80 or above of a line where that byte leads UTF-8, as Shift-JIS text
// almost never has one do; from there on the text is watched byte by byte
// and cut a line at a time, until a line is found that looks like UTF-8,
// or the line has turned out to be none. --sjis says the text is
// Shift-JIS, whatever it looks like: then no line is judged.
struct utf8_gate {
    bool trusted;
    bool watching;
    utf8_watch watch;
    int line_output;  // where the output of the line being watched begins in what is held
};

// Which file the input being cut is from, for the message that names a
// line of UTF-8 by its file and its line there.
struct input_place {
    int file;                // the operand, by the count of those opened
    const char* name;        // nullptr: standard input
    long long lines_before;  // the input's line ends before the file
};

// All that the cut of the input carries from one step to the next.
struct morphcut_run {
    cutter cut;
    held_output out;
    utf8_gate gate;
    input_place place;
};

// A write of the output that did not go through ends the run, and nothing
// held goes out after it.
void fail_on_write(held_output* out, corpus_result written)
{
    if (written != CORPUS_WRITTEN)
        out->length = 0;
    if (written == CORPUS_NOT_LOCKED || written == CORPUS_SIGNALLED)
        fail(MSG_STDOUT_LOCK_ERROR);
    if (written != CORPUS_WRITTEN)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
}

[[noreturn]] void refuse_utf8_line(morphcut_run* r);

// Writes out the lines that are whole, or everything when `all`. A line
// that has come to OUTPUT_BLOCK bytes goes in part, which leaves less than
// OUTPUT_BLOCK held; the line being watched is judged on what is held of
// it before its first part goes out, and no more after that.
void flush_lines(morphcut_run* r, bool all)
{
    held_output* out = &r->out;
    int cut = out->length;
    if (!all) {
        while (cut > 0 && out->bytes[cut - 1] != '\n')
            cut--;
        if (out->length - cut >= OUTPUT_BLOCK)
            cut = out->length;
    }
    if (cut == 0)
        return;
    utf8_gate* gate = &r->gate;
    if (gate->watching && gate->watch.begun && cut > gate->line_output) {
        if (line_so_far_looks_utf8(&gate->watch)) {
            gate->watch.found = gate->watch.line;
            refuse_utf8_line(r);
        }
        pass_line(&gate->watch);
    }
    fail_on_write(out, write_corpus(&out->writer, out->bytes, cut));
    std::memmove(out->bytes, out->bytes + cut, static_cast<std::size_t>(out->length - cut));
    out->length -= cut;
    gate->line_output = gate->line_output > cut ? gate->line_output - cut : 0;
}

// Before a message: the lines that are whole go out, so that it comes
// after them.
void write_whole_lines(void* run)
{
    flush_lines(static_cast<morphcut_run*>(run), false);
}

// The message that names the input's line of UTF-8, and the end: by its
// file and its line there (a line that began in the file before, with no
// line end at its end, is the file's first).
[[noreturn]] void end_at_utf8_line(const input_place& place, long long line)
{
    decimal in_file = decimal_of(line - place.lines_before);
    if (place.name == nullptr)
        fail(MSG_UTF8_STDIN_REFUSED, {in_file.text});
    fail(MSG_UTF8_FILE_REFUSED, {place.name, in_file.text});
}

// Writes the whole lines held, drops the rest (the line that looks like
// UTF-8, as far as it was cut) and ends with the message, status 1.
void refuse_utf8_line(morphcut_run* r)
{
    r->out.length = r->gate.line_output;
    flush_lines(r, true);
    end_at_utf8_line(r->place, r->gate.watch.found);
}

// Cuts a step that is watched, a line at a time, each line watched before
// it is cut.
void cut_watched(morphcut_run* r, const unsigned char* in, int count, bool last)
{
    utf8_gate* gate = &r->gate;
    for (int at = 0; at < count || (last && at == 0);) {
        const void* line_end = std::memchr(in + at, '\n', static_cast<std::size_t>(count - at));
        int end = line_end != nullptr ? static_cast<int>(static_cast<const unsigned char*>(line_end) - in) + 1 : count;
        if (!gate->watch.begun)
            gate->line_output = r->out.length;  // a line begins here
        watch_utf8(&gate->watch, in + at, end - at);
        if (last && end == count)
            end_utf8_watch(&gate->watch);
        if (gate->watch.found != 0)
            refuse_utf8_line(r);
        r->out.length += cut_text(&r->cut, in + at, end - at, r->out.bytes + r->out.length);
        if (end == at)
            break;
        at = end;
    }
    // Watched on while the line being read might still be one.
    gate->watching = gate->watch.valid && gate->watch.high;
}

// Cuts one step, which follows whatever went through the cutter before,
// into the output; at the input's end when `last`. A cut that is not
// watched stops before a line that the gate must watch, which it watches
// from there: until there the line has only bytes below 0x80, which give
// nothing and count for nothing.
void cut_step(morphcut_run* r, const unsigned char* in, int count, bool last)
{
    cutter* c = &r->cut;
    if (!r->gate.watching) {
        c->stop_at_marked = !r->gate.trusted;
        r->out.length += cut_text(c, in, count, r->out.bytes + r->out.length);
        c->marked = 0;
        if (c->stopped_at < 0)
            return;
        in += c->stopped_at;
        count -= c->stopped_at;
        r->gate.watching = true;
        r->gate.watch = UTF8_WATCH_START;
        r->gate.watch.line = c->lines + 1;
        r->gate.watch.begun = true;
        r->gate.line_output = r->out.length;
    }
    c->stop_at_marked = false;
    cut_watched(r, in, count, last);
    c->marked = 0;
}

// Cuts in[0, count), the input at its end when `last`, into the output,
// flushing whole lines as it fills. What is left after a flush is less than
// OUTPUT_BLOCK, so the next step always has room.
void cut_input(morphcut_run* r, const unsigned char* in, int count, bool last)
{
    for (int done = 0; done < count || (last && done == 0); done += CUT_STEP) {
        int step = count - done < CUT_STEP ? count - done : CUT_STEP;
        cut_step(r, in + done, step, last && done + step == count);
        if (r->out.length >= OUTPUT_BLOCK)
            flush_lines(r, false);
        if (count == 0)
            break;
    }
}

// The file that the bytes about to be cut come from.
void note_file(morphcut_run* r, const input_files* in)
{
    if (r->place.file != in->next)
        r->place = {in->next, in->name, r->cut.lines};
}

// Cuts the input up to its next line end, so that the cutter is at a line
// start (true) for pieces to follow; the bytes read past it go back to the
// current file, which they all came from. False when the current file ends
// first, inside the line; *ended is set when the whole input ended.
bool cut_to_line_end(morphcut_run* r, input_files* in, unsigned char* block, bool* ended)
{
    for (;;) {
        int got = read_input(in, block, READ_BLOCK, '\n');
        note_file(r, in);
        const void* line_end = std::memchr(block, '\n', static_cast<std::size_t>(got));
        if (line_end != nullptr) {
            int count = static_cast<int>(static_cast<const unsigned char*>(line_end) - block) + 1;
            seek_file(in->fd, count - got, SEEK_CUR);
            cut_input(r, block, count, false);
            return true;
        }
        *ended = input_over(in);
        cut_input(r, block, got, *ended);
        if (*ended || in->fd < 0)
            return false;  // the line goes on into the next file, if any
    }
}

// The whole lines of the current file from `at` to `to`, just after its
// last line end, cut in pieces on `worth` threads, with the cutter at a
// line start. Returns where the pieces stopped, and leaves the file there:
// `to`, or the line start of a piece that stood aside for a long line,
// which one thread goes through (`at` when that came first, or when the
// pieces' memory cannot be had: then *threads becomes 1).
long long cut_in_pieces(morphcut_run* r, input_files* in, int worth, int* threads, long long at, long long to)
{
    flush_lines(r, true);  // the lines before, all whole
    note_file(r, in);
    cut_pieces pieces = {&r->out.writer, r->cut.lines, CORPUS_WRITTEN, 0, -1, r->gate.trusted};
    int read_error = 0;
    // Into a file, every thread holds the signals while any of them may
    // write (cut_pieces.h), and one that came acts once the pieces stop.
    signal_hold hold = r->out.writer.is_file ? hold_signals() : signal_hold();
    pieces_outcome outcome = work_in_pieces(pieces, in->fd, at, to, worth, &read_error);
    if (r->out.writer.is_file)
        release_signals(hold);
    if (outcome == PIECES_DECLINED) {
        *threads = 1;  // no memory for the pieces: one thread, as ever
        return at;
    }
    fail_on_write(&r->out, pieces.written);
    if (pieces.utf8_line != 0)
        end_at_utf8_line(r->place, pieces.utf8_line);
    if (read_error != 0) {
        give_up_current(in, read_error);
        return to;
    }
    r->cut.lines = pieces.lines;
    long long stopped = pieces.resume_at >= 0 ? pieces.resume_at : to;
    seek_file(in->fd, stopped, SEEK_SET);
    return stopped;
}

// Standard output, which is written as a corpus is when it is a file: what
// it is must be known, and a read view kept open beside it. Returns the view.
int open_output(held_output* out)
{
    file_kind kind = kind_of(STDOUT_FD);
    if (kind == KIND_UNKNOWN)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    bool kept_by_other = false;
    int view = kind == KIND_REGULAR ? open_read_view(STDOUT_FD, &kept_by_other) : -1;
    if (kept_by_other)
        fail(MSG_STDOUT_LOCK_ERROR);
    out->writer = corpus_writer_of(STDOUT_FD, view, kind);
    return view;
}

// The whole input, on threads where a stretch is worth them, else a read
// at a time.
void cut_all(morphcut_run* r, input_files* in)
{
    static unsigned char block[READ_BLOCK];
    int threads = threads_allowed();
    bool at_line_start = true;
    bool ended = false;
    alone_stretch alone = {-1, -1, 1};
    while (!ended) {
        long long at = 0, to = 0;
        int worth = threads_for_stretch(in, threads, &alone, &at, &to);
        if (worth > 1 && !at_line_start) {
            at_line_start = cut_to_line_end(r, in, block, &ended);
            continue;
        }
        if (worth > 1) {
            long long stopped = cut_in_pieces(r, in, worth, &threads, at, to);
            after_pieces(&alone, in->next, stopped, to);
            if (stopped != at)
                continue;
        }
        int got = read_input(in, block, READ_BLOCK);
        ended = input_over(in);
        note_file(r, in);
        cut_input(r, block, got, ended);
        at_line_start = got == 0 ? at_line_start : block[got - 1] == '\n';
    }
    // The input's last line may have no line end.
    r->out.length += finish_cut(&r->cut, r->out.bytes + r->out.length);
    flush_lines(r, true);
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    take_command_line(&argc, &argv);
    static morphcut_run run = {CUTTER_START, {}, {false, false, UTF8_WATCH_START, 0}, {-1, nullptr, 0}};
    start_messages("morphcut", write_whole_lines, &run);
    start_held_signals();
    int answered = answer_help_or_version(argc, argv, "morphcut", HELP, chosen_way_name(CUT_WAYS));
    if (answered >= 0)
        return answered;
    if (!take_operands(&argc, argv, MSG_USAGE_MORPHCUT, "--sjis", &run.gate.trusted))
        return 1;
    binary_stdin();
    binary_stdout();  // the line ends written are the host's already
    int view = open_output(&run.out);
    undo_on_signal(undo_open_line, &run.out.writer);  // a long line in parts, cut short by a signal
    input_files in = input_from(argc, argv, 1);
    cut_all(&run, &in);
    close_read_view(view, STDOUT_FD);
    if (close(STDOUT_FD) != 0)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    return in.failed ? 1 : 0;
}
