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
#include "cli/command_messages.h"
#include "cli/settings_messages.h"
#include "cli/input_files.h"
#include "cli/input_messages.h"
#include "convert/utf8_text.h"
#include "corpus/corpus_file.h"
#include "corpus/corpus_words.h"
#include "messages/messages.h"
#include "morphcut/corpus_check.h"
#include "morphcut/cut_pieces.h"
#include "morphcut/cut_plain.h"
#include "os/file_names.h"
#include "os/locale_encoding.h"
#include "os/held_signals.h"
#include "os/std_streams.h"
#include "pieces/threads.h"
#include "scan/text_place.h"
#include "scan/utf8_lines.h"

namespace {

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: morphcut [--sjis | --utf8 | --check] [--] [FILE]...\n"
    "Cuts Shift-JIS text into the format of chattora's corpus morph.txt: one\n"
    "morpheme a line, cut as chattora cuts what it says, each input line closed\n"
    "with a line end. Reads the FILEs in order as one input, or standard input\n"
    "when there are none or for a FILE of -, and writes standard output; written\n"
    "to a file, it takes the lock that chattora takes.\n"
    "\n"
    "  --sjis       take every line as Shift-JIS: none is refused as UTF-8\n"
    "  --utf8       read UTF-8 text (the corpus written stays Shift-JIS): a line\n"
    "               that is no UTF-8 is refused, what has no Shift-JIS form is\n"
    "               written as U+3013; the later of --sjis and --utf8 wins.\n"
    "               Without them (or SUITE_TEXT=utf-8), text typed at a terminal\n"
    "               of a UTF-8 locale is read as UTF-8\n"
    "  --check      name each line of the FILEs (corpora) that is spoiled: a lead\n"
    "               byte without its second byte, a zero byte, UTF-8; write nothing\n"
    OPERANDS_OPTIONS_HELP
    "\n"
#if defined(_WIN32)
    "Text in and out is Shift-JIS (code page 932): in cmd, run chcp 932 first to\n"
    "see it. Text in UTF-8 is read with --utf8; without it a line of UTF-8 is\n"
    "refused.  morphcut --utf8 story-utf8.txt >> morph.txt\n"
    "The messages are readable in a console whatever its code page.\n"
#else
    "Text in and out is Shift-JIS (code page 932). From UTF-8:\n"
    "  morphcut --utf8 story.txt >> morph.txt\n"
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
    "See README.txt, in the folder above the programs.\n";
#else
    "See morphcut(1).\n";
#endif
// The options, by their rows.
enum option_id { OPTION_SJIS, OPTION_CHECK, OPTION_UTF8, OPTION_COUNT };
const option_row OPTIONS[OPTION_COUNT] = {{"--sjis"}, {"--check"}, {"--utf8"}};

// What is on its way to standard output: whole lines leave together, in
// writes of about OUTPUT_BLOCK bytes (cut_pieces.h). A line is held until it
// is whole, so that no other writer's text lands inside it; only a line
// whose morphemes come to OUTPUT_BLOCK bytes leaves in parts, each part a
// write of its own.
struct held_output {
    unsigned char bytes[OUTPUT_BLOCK + cut_output_bound(CUT_STEP)];
    int length = 0;
    // Where the output of the input line being cut begins in what is held:
    // what a file given up inside that line takes back; -1 once a part of
    // the line has gone out.
    int line_at = 0;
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
    bool trusted = false;
    bool watching = false;
    utf8_watch watch;
    int line_output = 0;  // where the output of the line being watched begins in what is held
};

// Which file the input being cut is from, for the message that names a
// line of UTF-8 by its file and its line there.
struct input_place {
    int file = -1;              // the operand, by the count of those opened
    const char* name = nullptr;  // nullptr: standard input
    long long lines_before = 0;  // the input's line ends before the file
};

// The input as --utf8 reads it: each file's UTF-8 made Shift-JIS a part at
// a time, a character that a read cut short kept for the next, a BOM at a
// file's start skipped; a read takes at most UTF8_READ bytes, whose
// Shift-JIS fits the block.
constexpr int UTF8_WAITING = 8;
constexpr int UTF8_READ = READ_BLOCK / CP932_A_UTF8_BYTE - UTF8_WAITING;

struct utf8_reading {
    bool on = false;
    int file = -1;                            // the operand being read, by input_files' count of those opened
    unsigned char waiting[UTF8_WAITING] = {};  // its bytes that wait for the next read
    int waiting_length = 0;
    bool at_start = true;
    text_place place;                         // where its bytes read so far end
    long long replaced = 0;                   // characters written as 〓, over the run
    const char* first_file = nullptr;         // where the first was; nullptr: standard input
    text_place first;
};

// All that the cut of the input carries from one step to the next.
struct morphcut_run {
    cutter cut;
    held_output out;
    utf8_gate gate;
    input_place place;
    input_files in;
    corpus_word_watch words;    // of a corpus file that the output goes to
    bool words_told = false;
    int threads = 1;            // those that a stretch may take; 1 once the pieces' memory could not be had
    bool threads_asked = false;  // SUITE_THREADS named them: a stretch takes them whatever its size
    bool at_line_start = true;  // the input cut so far ends with a line end
    utf8_reading utf8;
    unsigned char block[READ_BLOCK];
    unsigned char converted[READ_BLOCK];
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

// The held output's first `cut` bytes have gone out.
void drop_written(held_output* out, utf8_gate* gate, int cut)
{
    std::memmove(out->bytes, out->bytes + cut, static_cast<std::size_t>(out->length - cut));
    out->length -= cut;
    out->line_at = out->line_at >= cut ? out->line_at - cut : -1;
    gate->line_output = gate->line_output > cut ? gate->line_output - cut : 0;
}

// The message that names the input's line of UTF-8, and the end: by its
// file and its line there (a line that began in the file before, with no
// line end at its end, is the file's first).
[[noreturn]] void end_at_utf8_line(const input_place& place, long long line)
{
    decimal in_file = decimal_of(line - place.lines_before);
    if (place.name == nullptr)
        fail(MSG_UTF8_STDIN_REFUSED, {in_file});
    fail(MSG_UTF8_FILE_REFUSED, {place.name, in_file});
}

// Writes the whole lines held, drops the rest (the line that looks like
// UTF-8, as far as it was cut) and ends with the message, status 1.
[[noreturn]] void refuse_utf8_line(morphcut_run* r)
{
    held_output* out = &r->out;
    out->length = r->gate.line_output;
    if (out->length > 0)
        fail_on_write(out, write_corpus(&out->writer, out->bytes, out->length));
    end_at_utf8_line(r->place, r->gate.watch.found);
}

// Once the corpus file that the output goes to holds more words than
// chattora reads, its user is told that what follows is never read.
void tell_passed_words(morphcut_run* r)
{
    if (r->words.passed && !r->words_told) {
        r->words_told = true;
        say(MSG_CORPUS_WORDS_PASSED, {decimal_of(CORPUS_WORDS_READ)});
    }
}

// Writes out the input lines that are whole, or everything when `all`. A
// line whose output has come to OUTPUT_BLOCK bytes goes in parts, each
// part up to its last morpheme that is whole where it can, which leaves
// less than OUTPUT_BLOCK held; the line being watched is judged on what is
// held of it before its first part goes out, and no more after that.
void flush_lines(morphcut_run* r, bool all)
{
    held_output* out = &r->out;
    int cut = out->length;
    if (!all) {
        int whole = out->line_at;
        if (whole < 0)
            for (whole = out->length; whole > 0 && out->bytes[whole - 1] != '\n';)
                whole--;
        cut = out->length - whole >= OUTPUT_BLOCK ? out->length : whole;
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
    count_written_words(&r->words, out->bytes, cut);
    drop_written(out, gate, cut);
    tell_passed_words(r);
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
        r->gate.watch = utf8_watch();
        r->gate.watch.line = c->lines + 1;
        r->gate.watch.begun = true;
        r->gate.line_output = r->out.length;
    }
    c->stop_at_marked = false;
    cut_watched(r, in, count, last);
    c->marked = 0;
}

// The index just after the last line end of bytes[0, count); 0: none.
int after_last_line_end(const unsigned char* bytes, int count)
{
    for (int k = count; k > 0; k--) {
        if (bytes[k - 1] == '\n')
            return k;
    }
    return 0;
}

// Cuts in[0, count), the input at its end when `last`, into the output,
// flushing whole lines as it fills. What is left after a flush is less than
// OUTPUT_BLOCK, so the next step always has room. Where a step ends the
// lines that it holds, the output of the line that follows begins.
void cut_input(morphcut_run* r, const unsigned char* in, int count, bool last)
{
    for (int done = 0; done < count || (last && done == 0); done += CUT_STEP) {
        int step = count - done < CUT_STEP ? count - done : CUT_STEP;
        int lines = after_last_line_end(in + done, step);
        bool last_step = last && done + step == count;
        if (lines > 0) {
            cut_step(r, in + done, lines, last_step && lines == step);
            r->out.line_at = r->out.length;
        }
        if (lines < step || (last_step && step == 0))
            cut_step(r, in + done + lines, step - lines, last_step);
        if (r->out.length >= OUTPUT_BLOCK)
            flush_lines(r, false);
        if (count == 0)
            break;
    }
    if (count > 0)
        r->at_line_start = in[count - 1] == '\n';
}

// A file given up at a read error inside a line: what its bytes gave of
// the line is taken back, or, when a part of it has gone out already (a
// long line), closed with a line end; a lead byte that waits for its
// second byte is dropped, and the next file starts on a line of its own.
void end_torn_line(morphcut_run* r)
{
    cutter* c = &r->cut;
    held_output* out = &r->out;
    c->lead_pending = false;
    if (out->line_at >= 0)
        out->length = out->line_at;
    else
        out->length += static_cast<int>(end_line(c, out->bytes + out->length) - (out->bytes + out->length));
    c->line = morpheme_cut();
    c->line_plain = 1;
    r->gate.watching = false;
    r->at_line_start = true;
    out->line_at = out->length;
}

// What the input met, said after the output of the whole lines read before
// it.
void tell_notes(morphcut_run* r)
{
    input_note note;
    if (!take_note(&r->in, &note))
        return;
    if (note.trouble == INPUT_CANNOT_READ)
        end_torn_line(r);
    flush_lines(r, false);
    say_input_note(note);
}

// The file that the bytes about to be cut come from.
void note_file(morphcut_run* r)
{
    if (r->place.file != r->in.next) {
        r->place.file = r->in.next;
        r->place.name = r->in.name;
        r->place.lines_before = r->cut.lines;
    }
}

// Cuts the input up to its next line end, so that the cutter is at a line
// start for pieces to follow; the bytes read past it go back to the
// current file, which they all came from. Stops short when the current
// file ends first, inside the line, or a note comes.
void cut_to_line_end(morphcut_run* r)
{
    input_files* in = &r->in;
    while (!r->at_line_start) {
        int got = read_input(in, r->block, READ_BLOCK, '\n');
        note_file(r);
        int count = after_last_line_end(r->block, got);
        if (count > 0) {
            seek_file(in->fd, count - got, SEEK_CUR);
            cut_input(r, r->block, count, false);
            return;
        }
        cut_input(r, r->block, got, input_read_through(in));
        if (in->fd < 0 || in->noted)
            return;  // the line goes on into the next file, if any
    }
}

// The whole lines of the current file from `at` to `to`, just after its
// last line end, cut in pieces on `worth` threads, with the cutter at a
// line start. Returns where the pieces stopped, and leaves the file there:
// `to`, or the line start of a piece that stood aside for a long line,
// which one thread goes through (`at` when that came first, or when the
// pieces' memory cannot be had: then the run goes on one thread).
long long cut_in_pieces(morphcut_run* r, int worth, long long at, long long to)
{
    input_files* in = &r->in;
    flush_lines(r, true);  // the lines before, all whole
    note_file(r);
    cut_pieces pieces;
    pieces.writer = &r->out.writer;
    pieces.words = &r->words;
    pieces.lines = r->cut.lines;
    pieces.sjis_trusted = r->gate.trusted;
    int read_error = 0;
    // Into a file, every thread holds the signals while any of them may
    // write (cut_pieces.h), and one that came acts once the pieces stop.
    signal_hold hold = r->out.writer.is_file ? hold_signals() : signal_hold();
    pieces_outcome outcome = work_in_pieces(pieces, in->fd, at, to, worth, &read_error);
    if (r->out.writer.is_file)
        release_signals(hold);
    if (outcome == PIECES_DECLINED) {
        r->threads = 1;  // no memory for the pieces: one thread, as ever
        return at;
    }
    fail_on_write(&r->out, pieces.written);
    tell_passed_words(r);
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

// The words that the corpus file held before, through its read view, as
// far as they matter: the first that chattora reads, and one more.
void count_words_held(corpus_word_watch* w, int view)
{
    unsigned char block[READ_BLOCK];
    w->counting = true;
    for (long long at = 0; w->counting;) {
        int got = read_at(view, block, READ_BLOCK, at);
        if (got <= 0)
            break;
        count_written_words(w, block, got);
        at += got;
    }
}

// Standard output, which is written as a corpus is when it is a file: what
// it is must be known, and a read view kept open beside it, which also
// counts the words it holds. Returns the view.
int open_output(held_output* out, corpus_word_watch* words)
{
    file_kind kind = kind_of(STDOUT_FD);
    if (kind == KIND_UNKNOWN)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    bool kept_by_other = false;
    int view = kind == KIND_REGULAR ? open_read_view(STDOUT_FD, &kept_by_other) : -1;
    if (kept_by_other)
        fail(MSG_STDOUT_LOCK_ERROR);
    out->writer = corpus_writer_of(STDOUT_FD, view, kind);
    if (view >= 0)
        count_words_held(words, view);
    return view;
}

// One read of the input, cut.
void cut_a_utf8_read(morphcut_run* r);

void cut_a_read(morphcut_run* r)
{
    if (r->utf8.on) {
        cut_a_utf8_read(r);
        return;
    }
    int got = read_input(&r->in, r->block, READ_BLOCK);
    note_file(r);
    cut_input(r, r->block, got, input_read_through(&r->in));
}

// A line of the --utf8 input that is no UTF-8: the whole lines before it
// written, what it gave taken back (or, when a part of it has gone out,
// closed with a line end), and the end, naming it by its file and line.
[[noreturn]] void refuse_line_not_utf8(morphcut_run* r, long long line)
{
    held_output* out = &r->out;
    if (out->line_at >= 0)
        out->length = out->line_at;
    else
        out->length += static_cast<int>(end_line(&r->cut, out->bytes + out->length) - (out->bytes + out->length));
    if (out->length > 0)
        fail_on_write(out, write_corpus(&out->writer, out->bytes, out->length));
    const decimal in_file = decimal_of(line);
    if (r->place.name == nullptr)
        fail(MSG_NOT_UTF8_STDIN_REFUSED, {in_file});
    fail(MSG_NOT_UTF8_FILE_REFUSED, {r->place.name, in_file});
}

// One read of the --utf8 input, made Shift-JIS after what the last read of
// its file left waiting, and cut.
void cut_a_utf8_read(morphcut_run* r)
{
    utf8_reading* u = &r->utf8;
    unsigned char* read_at = r->block + UTF8_WAITING;
    int got = read_input(&r->in, read_at, UTF8_READ);
    note_file(r);
    if (u->file != r->in.next) {  // a new file; what a read error cut short is taken back with its line
        u->file = r->in.next;
        u->waiting_length = 0;
        u->at_start = true;
        u->place = text_place();
    }
    unsigned char* part = read_at - u->waiting_length;
    std::memcpy(part, u->waiting, static_cast<std::size_t>(u->waiting_length));
    int length = u->waiting_length + got;
    if (u->at_start && length >= 3 && part[0] == 0xEF && part[1] == 0xBB && part[2] == 0xBF) {
        part += 3;  // a byte order mark says only that the text is UTF-8
        length -= 3;
        u->place.column += 3;
    }
    const bool file_ended = r->in.fd < 0;
    const cp932_part c = utf8_part_to_cp932(part, length, r->converted, file_ended, true);
    u->at_start = u->at_start && c.consumed == 0 && c.ill_formed_at < 0;
    if (c.replaced > 0 && u->replaced == 0) {
        u->first_file = r->in.name;
        u->first = u->place;
        move_place(&u->first, part, c.first_replaced);
    }
    u->replaced += c.replaced;
    move_place(&u->place, part, c.consumed);
    u->waiting_length = c.ill_formed_at >= 0 ? 0 : length - c.consumed;
    std::memcpy(u->waiting, part + c.consumed, static_cast<std::size_t>(u->waiting_length));
    cut_input(r, r->converted, c.length, c.ill_formed_at < 0 && input_read_through(&r->in));
    if (c.ill_formed_at >= 0)
        refuse_line_not_utf8(r, u->place.line);
}

// What --utf8 wrote as 〓, said once at the end.
void tell_replacements(const utf8_reading& u)
{
    if (u.replaced == 0)
        return;
    const decimal line = decimal_of(u.first.line);
    const decimal byte = decimal_of(u.first.column + 1);
    if (u.first_file == nullptr)
        say(MSG_REPLACED_IN_STDIN, {decimal_of(u.replaced), line, byte});
    else
        say(MSG_REPLACED_IN_FILE, {decimal_of(u.replaced), u.first_file, line, byte});
}

// The whole input, on threads where a stretch is worth them, else a read
// at a time.
void cut_all(morphcut_run* r)
{
    alone_stretch alone;
    while (!input_over(&r->in)) {
        long long at = 0, to = 0;
        int worth = threads_for_stretch(&r->in, r->threads, r->threads_asked, &alone, &at, &to, r->block);
        if (worth > 1 && !r->at_line_start) {
            cut_to_line_end(r);
        } else if (worth > 1) {
            long long stopped = cut_in_pieces(r, worth, at, to);
            after_pieces(&alone, r->in.next, stopped, to);
            if (stopped == at)
                cut_a_read(r);
        } else {
            cut_a_read(r);
        }
        tell_notes(r);
    }
    // The input's last line may have no line end.
    r->out.length += finish_cut(&r->cut, r->out.bytes + r->out.length);
    flush_lines(r, true);
    tell_replacements(r->utf8);
}

// What a line of a corpus holds that it should not, said.
void tell_fault(const char* name, long long line, int faults)
{
    const decimal number = decimal_of(line);
    if (faults & FAULT_LONE_LEAD)
        say(MSG_CHECK_LONE_LEAD, {name, number});
    if (faults & FAULT_ZERO_BYTE)
        say(MSG_CHECK_ZERO_BYTE, {name, number});
    if (faults & FAULT_UTF8)
        say(MSG_CHECK_UTF8, {name, number});
}

// --check: each line of each corpus named that an earlier version could
// have spoiled, named; nothing is written. The status: 1 when there is
// one, or a file cannot be read.
int check_corpora(const command_line& command)
{
    if (command.operand_count == 0) {
        say(MSG_USAGE_MORPHCUT);
        return 1;
    }
    input_files in = input_from(command.operand_count, command.operands);
    unsigned char block[READ_BLOCK];
    int faults = 0;
    line_check check;
    while (!input_over(&in)) {
        int got = read_input(&in, block, READ_BLOCK);
        const char* name = in.name != nullptr ? in.name : "-";
        auto tell = [name](long long line, int f) { tell_fault(name, line, f); };
        check_lines(&check, block, got, tell);
        if (in.fd < 0) {  // the file has ended: its last line too
            finish_check(&check, tell);
            faults |= check.faults;
            check = line_check();
        }
        input_note note;
        if (take_note(&in, &note))
            say_input_note(note);
    }
    return faults != 0 || in.failed ? 1 : 0;
}

// Whether the input is UTF-8 where no option says: as SUITE_TEXT says, else
// when it is typed at a terminal of a UTF-8 locale (standard input alone).
bool text_typed_in_utf8(const command_line& command, text_encoding setting)
{
    if (setting != TEXT_BY_PLACE)
        return setting == TEXT_UTF8;
#if defined(_WIN32)
    (void)command;
    return false;
#else
    return command.operand_count == 0 && is_terminal(STDIN_FD) &&
           locale_encoding_of_the_environment() == LOCALE_UTF8;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    take_command_line(&argc, &argv);
    start_messages("morphcut");
    start_held_signals();
    static morphcut_run run;
    take_simd_setting();
    const command_line command = read_command_line(argc, argv, OPTIONS, OPTION_COUNT);
    int answered = answer_command_line(command, "morphcut", HELP, MSG_USAGE_MORPHCUT, cut_way_name());
    if (answered >= 0)
        return answered;
    if (command.options[OPTION_CHECK].given)
        return check_corpora(command);
    const option_given& sjis = command.options[OPTION_SJIS];
    const option_given& utf8 = command.options[OPTION_UTF8];
    if (sjis.given || utf8.given)
        run.utf8.on = utf8.given && (!sjis.given || utf8.at > sjis.at);
    else
        run.utf8.on = text_typed_in_utf8(command, take_text_setting());
    // Text made Shift-JIS here is Shift-JIS: no line of it is judged.
    run.gate.trusted = run.utf8.on || sjis.given;
    binary_stdin();
    binary_stdout();  // the line ends written are the host's already
    int view = open_output(&run.out, &run.words);
    undo_on_signal(undo_open_line, &run.out.writer);  // a long line in parts, cut short by a signal
    run.in = input_from(command.operand_count, command.operands);
    const thread_setting threads = take_thread_setting();
    run.threads = run.utf8.on ? 1 : threads.threads;  // UTF-8 is made Shift-JIS a read at a time
    run.threads_asked = threads.asked;
    cut_all(&run);
    close_read_view(view, STDOUT_FD);
    if (close(STDOUT_FD) != 0)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    return run.in.failed ? 1 : 0;
}
