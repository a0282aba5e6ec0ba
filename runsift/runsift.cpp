// runsift: keep only the kanji and katakana runs of Shift-JIS text.
//
// Reads its files (standard input when there are none) as one input, up to
// its end or its first 0xFF byte, and writes each run of kanji or of
// katakana (the long-vowel mark counts as katakana), with a line end where
// a run gives way to another class. Everything else is dropped. Input is
// read a buffer at a time, so any size works in fixed memory; an input that
// fits one buffer is read whole before output starts. A large regular file
// is sifted in pieces on several threads, with the same bytes as one.
#include <cerrno>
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
#include "messages/messages.h"
#include "os/file_io.h"
#include "os/file_names.h"
#include "os/locale_encoding.h"
#include "os/std_streams.h"
#include "os/write_all.h"
#include "pieces/threads.h"
#include "runsift/sift_pieces.h"
#include "scan/text_place.h"
#include "scan/utf8_lines.h"

namespace {

// The options, by their rows.
enum option_id { OPTION_WHOLE, OPTION_KANJI, OPTION_KATAKANA, OPTION_UTF8, OPTION_SJIS, OPTION_COUNT };
const option_row OPTIONS[OPTION_COUNT] = {{"--whole"}, {"--kanji"}, {"--katakana"}, {"--utf8"}, {"--sjis"}};

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: runsift [--whole] [--kanji] [--katakana] [--utf8 | --sjis] [--] [FILE]...\n"
    "Writes only the kanji and katakana of Shift-JIS text (the long-vowel mark\n"
    "counts as katakana), a line end where a run of them gives way to another\n"
    "class; everything else is dropped. Reads the FILEs in order as one input, or\n"
    "standard input when there are none or for a FILE of -, up to its end or its\n"
    "first 0xFF byte, and writes standard output.\n"
    "\n"
    "  --whole      each run whole on a line of its own: any other character, a\n"
    "               single byte and a line end too, ends a run; the iteration\n"
    "               marks and the counters ka and ke count as kanji\n"
    "  --kanji      only the whole runs of kanji\n"
    "  --katakana   only the whole runs of katakana\n"
    "  --utf8       read and write UTF-8 text: the runs are those of the same text\n"
    "               in Shift-JIS; what has no Shift-JIS form is read as U+3013\n"
    "  --sjis       read and write Shift-JIS; the later of the two wins. Without\n"
    "               them (or SUITE_TEXT=utf-8 or sjis), a terminal of a UTF-8\n"
    "               locale is written and read in UTF-8, files and pipes Shift-JIS\n"
    OPERANDS_OPTIONS_HELP
    "\n"
#if defined(_WIN32)
    "Text in and out is Shift-JIS (code page 932) unless --utf8: in cmd, run\n"
    "chcp 932 first to see Shift-JIS, chcp 65001 for UTF-8. The messages are\n"
    "readable in a console whatever its code page.\n"
#else
    "Text in and out is Shift-JIS (code page 932) unless --utf8:\n"
    "  runsift --utf8 notes.txt    and, from Shift-JIS to UTF-8,\n"
    "  runsift notes.sjis | iconv -f CP932 -t UTF-8\n"
    "Messages are UTF-8 at a UTF-8 terminal, Shift-JIS in files and pipes.\n"
#endif
    "A large regular file is filtered on a thread for each 2 MiB, up to the\n"
    "processors it may run on; SUITE_THREADS=N takes N (1: one thread) whatever\n"
    "its size. The bytes are the same.\n"
    "SUITE_MESSAGES=utf-8 or sjis chooses the form of the messages anywhere.\n"
    "Exit status: 0 when the input was filtered, 1 after an error message (a FILE\n"
    "that cannot be read is named, and the others are filtered).\n"
#if defined(_WIN32)
    "See README.txt, in the folder above the programs.\n";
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
    int file = -1;  // the operand looked at, by input_files' count of those opened
    int seen = 0;   // its bytes looked at
    utf8_watch watch;
    bool told = false;
};

// What the input showed that a warning tells, said once the output of the
// bytes before it has been written.
struct to_tell {
    long long utf8_line = 0;          // a line that looks like UTF-8; 0: none
    const char* utf8_file = nullptr;  // its file; nullptr: standard input
    long long marker = -1;            // the offset of a 0xFF that ended the input early; -1: none
    const char* marker_file = nullptr;
};

// The output of one buffer of input goes out in one write.
constexpr int OUTPUT_SIZE = sift_output_bound(RUN_BUFFER_SIZE);

// The input as --utf8 reads it: each file's UTF-8 made Shift-JIS a part at
// a time, a character that a read cut short kept for the next, a BOM at a
// file's start skipped. A read takes at most UTF8_READ bytes, whose
// Shift-JIS fits the input buffer with what waited before them.
constexpr int UTF8_WAITING = 8;  // a character cut short, and a kana that a voiced mark may follow
constexpr int UTF8_READ = RUN_BUFFER_SIZE / CP932_A_UTF8_BYTE - UTF8_WAITING;

struct utf8_input {
    int file = -1;                           // the operand being read, by input_files' count of those opened
    unsigned char waiting[UTF8_WAITING] = {};  // its bytes that wait for the next read
    int waiting_length = 0;
    bool at_start = true;                    // nothing of it read yet
    text_place place;                        // where its bytes converted so far end
};

// Characters replaced: how many, and where the first one was.
struct replacements {
    long long count = 0;
    bool in_file = false;
    const char* file = nullptr;
    long long line = 0;
    long long column = 0;
};

// All that the filter carries from one read to the next.
struct runsift_run {
    run_state state;
    input_files in;
    utf8_look look;
    to_tell told;
    int threads = 1;  // those that a stretch may take; 1 once the pieces' memory could not be had
    bool threads_asked = false;  // SUITE_THREADS named them: a stretch takes them whatever its size
    bool ended = false;
    int last_out = '\n';  // the last byte written; a line end before the first
    bool utf8_in = false;   // the input is UTF-8, made Shift-JIS as it is read
    bool utf8_out = false;  // the output goes as UTF-8
    utf8_input utf8;
    const char* utf8_file_name = nullptr;  // the file that utf8 reads, as input_files names it
    replacements read_as_no_form;  // input characters read as 〓
    replacements written_as_fffd;  // output bytes written as U+FFFD (a lead byte alone at the end)
    text_place out_place;          // the output's place, while none is replaced

    unsigned char input[UTF8_WAITING + RUN_BUFFER_SIZE];
    unsigned char converted[RUN_BUFFER_SIZE];
    unsigned char output[OUTPUT_SIZE];
    unsigned char output_utf8[UTF8_A_CP932_BYTE * OUTPUT_SIZE];
};

// Where the first replacement is: at offset `at` of bytes that start at
// `place`, in the file `name` (nullptr: standard input, or the output).
void note_first(replacements* first, const char* name, text_place place, const unsigned char* bytes, int at)
{
    move_place(&place, bytes, at);
    first->in_file = name != nullptr;
    first->file = name;
    first->line = place.line;
    first->column = place.column + 1;
}

// Sift output, in UTF-8 where it goes so.
void write_out(runsift_run* r, const unsigned char* bytes, int count)
{
    const unsigned char* out = bytes;
    int length = count;
    if (r->utf8_out) {
        const utf8_text u = cp932_to_utf8(bytes, count, r->output_utf8, true);
        if (u.replaced > 0 && r->written_as_fffd.count == 0)
            note_first(&r->written_as_fffd, nullptr, r->out_place, bytes, u.first_replaced);
        r->written_as_fffd.count += u.replaced;
        if (r->written_as_fffd.count == 0)
            move_place(&r->out_place, bytes, count);
        out = r->output_utf8;
        length = u.length;
    }
    if (write_host_text(STDOUT_FD, out, length) != length)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    if (count > 0)
        r->last_out = bytes[count - 1];
}

void tell_what_was_found(to_tell* told)
{
    if (told->utf8_line != 0) {
        decimal line = decimal_of(told->utf8_line);
        if (told->utf8_file == nullptr)
            say(MSG_UTF8_STDIN_WARNING, {line});
        else
            say(MSG_UTF8_FILE_WARNING, {told->utf8_file, line});
        told->utf8_line = 0;
    }
    if (told->marker >= 0) {
        decimal at = decimal_of(told->marker + 1);
        if (told->marker_file == nullptr)
            say(MSG_INPUT_ENDS_AT_FF_STDIN, {at});
        else
            say(MSG_INPUT_ENDS_AT_FF_FILE, {told->marker_file, at});
        told->marker = -1;
    }
}

// What the input met said, after the output of what was read before it. A
// file given up at a read error ends there, as if it ended there: a lead
// byte that waits for its second byte is dropped, and a run that its last
// bytes left open gets its line end, so that the next file starts afresh.
void tell_notes(runsift_run* r)
{
    tell_what_was_found(&r->told);
    input_note note;
    if (!take_note(&r->in, &note))
        return;
    if (note.trouble == INPUT_CANNOT_READ) {
        unsigned char line_end[1];
        write_out(r, line_end, end_given_up_file(&r->state, r->last_out != '\n', line_end));
    }
    say_input_note(note);
}

// The 0xFF at `offset` of the current file ended the input: a warning when
// that is before the input's end as far as it is known without reading
// more: bytes read after it, or files named after this one.
void found_marker(runsift_run* r, long long offset, bool bytes_after)
{
    if (bytes_after || r->in.next < r->in.count) {
        r->told.marker = offset;
        r->told.marker_file = r->in.name;
    }
}

// The look of the input: the next bytes of the current file, which has
// ended after them when `ended`.
void look_for_utf8(runsift_run* r, const unsigned char* bytes, int count, bool ended)
{
    utf8_look* look = &r->look;
    if (look->told)
        return;
    if (look->file != r->in.next) {
        look->file = r->in.next;
        look->seen = 0;
        look->watch = utf8_watch();
    }
    if (look->seen == UTF8_LOOK_BYTES)
        return;
    int n = count < UTF8_LOOK_BYTES - look->seen ? count : UTF8_LOOK_BYTES - look->seen;
    watch_utf8(&look->watch, bytes, n);
    look->seen += n;
    if (ended && look->seen < UTF8_LOOK_BYTES)
        end_utf8_watch(&look->watch);
    else if (look->seen == UTF8_LOOK_BYTES && look->watch.found == 0 && line_so_far_looks_utf8(&look->watch))
        look->watch.found = look->watch.line;  // a line cut off where the look ends: judged so far
    if (look->watch.found != 0) {
        look->told = true;
        r->told.utf8_line = look->watch.found;
        r->told.utf8_file = r->in.name;
    }
}

// The start of a file that is sifted in pieces, read for the look on its
// own, from `from`, where its pieces begin. Returns the offset after which
// one thread would say what the look found: past its first buffer.
long long look_at_start(runsift_run* r, long long from, long long to)
{
    if (r->look.told || (r->look.file == r->in.next && r->look.seen == UTF8_LOOK_BYTES))
        return -1;
    int want = to - from < UTF8_LOOK_BYTES ? static_cast<int>(to - from) : UTF8_LOOK_BYTES;
    int got = read_at(r->in.fd, r->input, want, from);
    if (got < 0)
        return -1;  // the pieces meet the same error and report it
    // only what comes before the 0xFF that may end the input
    const void* marker = std::memchr(r->input, END_MARKER, static_cast<std::size_t>(got));
    int before = marker != nullptr ? static_cast<int>(static_cast<const unsigned char*>(marker) - r->input) : got;
    look_for_utf8(r, r->input, before, marker != nullptr || got < want);
    return r->told.utf8_line != 0 ? from + want : -1;
}

// END_MARKER at `at` of the `count` bytes just read ended the input: what
// was read past it, all from the current file, goes back to a file that can
// take it, so that the input is left just past it; a warning when that
// leaves out what is known to follow without reading more.
void end_at_marker(runsift_run* r, int count, int at)
{
    input_files* in = &r->in;
    int after = count - at - 1;
    int fd = in->fd >= 0 ? in->fd : in->name == nullptr ? STDIN_FD : -1;  // a file done with is closed
    long long offset = fd >= 0 ? seek_file(fd, -after, SEEK_CUR) - 1 : -1;
    bool bytes_after = after > 0 || (offset >= 0 && has_bytes_left(fd));
    found_marker(r, offset >= 0 ? offset : in->bytes_read - after - 1, bytes_after);
}

// One buffer of the input, sifted, its output written, and the look at it.
void sift_a_buffer(runsift_run* r)
{
    int count = read_input(&r->in, r->input, RUN_BUFFER_SIZE);
    write_out(r, r->output, sift_runs(&r->state, r->input, count, r->output));
    bool marked = r->state.ended_at >= 0;
    look_for_utf8(r, r->input, marked ? r->state.ended_at : count, marked || r->in.fd < 0);
    if (marked)
        end_at_marker(r, count, r->state.ended_at);
    r->ended = marked || input_over(&r->in);
}

// The bytes of a character that a file given up at a read error left
// waiting: one character replaced, where it began.
void count_cut_short(runsift_run* r)
{
    if (r->read_as_no_form.count++ == 0)
        note_first(&r->read_as_no_form, r->utf8_file_name, r->utf8.place, nullptr, 0);
}

// One read of the UTF-8 input, made Shift-JIS (after what the last read of
// its file left waiting), sifted and written. The first character that
// could not be made is placed by its file, line and byte.
void sift_a_utf8_buffer(runsift_run* r)
{
    utf8_input* u = &r->utf8;
    unsigned char* read_at = r->input + UTF8_WAITING;
    int count = read_input(&r->in, read_at, UTF8_READ);
    if (u->file != r->in.next) {  // a new file: what the last one left waiting was cut short by a read error
        if (u->waiting_length > 0)
            count_cut_short(r);
        *u = utf8_input();
        u->file = r->in.next;
    }
    r->utf8_file_name = r->in.name;
    unsigned char* part = read_at - u->waiting_length;
    std::memcpy(part, u->waiting, static_cast<std::size_t>(u->waiting_length));
    int length = u->waiting_length + count;
    const bool file_ended = r->in.fd < 0;
    if (u->at_start && length >= 3 && part[0] == 0xEF && part[1] == 0xBB && part[2] == 0xBF) {
        part += 3;  // a byte order mark says only that the text is UTF-8
        length -= 3;
        u->place.column += 3;
    }
    const cp932_part c = utf8_part_to_cp932(part, length, r->converted, file_ended);
    u->at_start = u->at_start && c.consumed == 0;  // only a BOM's first bytes, cut short, wait at the start
    if (c.replaced > 0 && r->read_as_no_form.count == 0)
        note_first(&r->read_as_no_form, r->in.name, u->place, part, c.first_replaced);
    r->read_as_no_form.count += c.replaced;
    move_place(&u->place, part, c.consumed);
    u->waiting_length = length - c.consumed;
    std::memcpy(u->waiting, part + c.consumed, static_cast<std::size_t>(u->waiting_length));
    write_out(r, r->output, sift_runs(&r->state, r->converted, c.length, r->output));
    r->ended = input_over(&r->in);
}

// What was replaced, said once at the end.
void tell_replacements(const runsift_run& r)
{
    const replacements& in = r.read_as_no_form;
    if (in.count > 0) {
        if (in.in_file)
            say(MSG_REPLACED_IN_FILE, {decimal_of(in.count), in.file, decimal_of(in.line), decimal_of(in.column)});
        else
            say(MSG_REPLACED_IN_STDIN, {decimal_of(in.count), decimal_of(in.line), decimal_of(in.column)});
    }
    const replacements& out = r.written_as_fffd;
    if (out.count > 0)
        say(MSG_OUTPUT_REPLACED, {decimal_of(out.count), decimal_of(out.line), decimal_of(out.column)});
}

// The threads that the rest of the current file is worth, up to the
// run's: fewer than two when it is no regular file, or too short for them.
// Where the file is, and its size, in *at and *size.
int threads_for_the_rest(runsift_run* r, long long* at, long long* size)
{
    // UTF-8 in or out is converted a buffer at a time, on one thread.
    if (r->threads < 2 || r->utf8_in || r->utf8_out || !at_a_file(&r->in) || !file_for_pieces(r->in.fd, at, size))
        return 1;
    return threads_for(*size - *at, sift_pieces::PIECE, r->threads, r->threads_asked);
}

// What the pieces tell main while they write: what the look found, once
// the output before the place where one thread would say it is out.
void tell_between_pieces(void* run)
{
    tell_what_was_found(&static_cast<runsift_run*>(run)->told);
}

// The rest of the current file, a regular one, up to the size it has now,
// in pieces on `worth` threads. The input has ended when it stops at a 0xFF
// byte; the file is left where one thread reading it would leave it, for
// what it holds beyond that size, read on as usual. Where the pieces'
// memory cannot be had, the run goes on one thread from where they would
// have begun.
void sift_in_pieces(runsift_run* r, long long from, long long to, int worth)
{
    input_files* in = &r->in;
    long long tell_at = look_at_start(r, from, to);
    unsigned char out[sift_output_bound(1)];
    int written = 0;
    int taken = take_pair_across_files(&r->state, in->fd, from, out, &written);
    if (taken < 0) {
        give_up_current(in, errno);
        return;
    }
    if (r->state.lead_pending)
        return;  // the file has no byte there
    write_out(r, out, written);
    if (r->state.ended_at >= 0) {
        seek_file(in->fd, from + 1, SEEK_SET);
        found_marker(r, from, from + 1 < to);
        r->ended = true;
        return;
    }
    from += taken;
    sift_pieces pieces;
    pieces.state = &r->state;
    pieces.out_fd = STDOUT_FD;
    pieces.host_text = true;
    pieces.tell_at = tell_at;
    pieces.tell = tell_between_pieces;
    pieces.run = r;
    int read_error = 0;
    if (work_in_pieces(pieces, in->fd, from, to, worth, &read_error) == PIECES_DECLINED) {
        r->threads = 1;  // no memory for the pieces: one thread, as ever, from where they would have begun
        seek_file(in->fd, from, SEEK_SET);
        return;
    }
    if (pieces.write_error != 0)
        fail(MSG_STDOUT_WRITE_ERROR, {}, pieces.write_error);
    if (pieces.last_out >= 0)
        r->last_out = pieces.last_out;
    if (read_error != 0) {
        give_up_current(in, read_error);
        return;
    }
    seek_file(in->fd, pieces.ended ? pieces.marker + 1 : to, SEEK_SET);
    if (pieces.ended)
        found_marker(r, pieces.marker, pieces.marker + 1 < to);
    r->ended = pieces.ended;
}

// The runs that the options ask for: --kanji and --katakana are whole
// runs of their class alone, both together all whole runs.
sift_mode mode_of(const command_line& command)
{
    sift_mode mode;
    const bool kanji = command.options[OPTION_KANJI].given;
    const bool katakana = command.options[OPTION_KATAKANA].given;
    mode.whole = command.options[OPTION_WHOLE].given || kanji || katakana;
    mode.kanji = kanji || !katakana;
    mode.katakana = katakana || !kanji;
    return mode;
}

// Whether the text goes as UTF-8, in and out: as the later of --utf8 and
// --sjis says, or SUITE_TEXT; else where a person reads or types it, a
// terminal of a UTF-8 locale: the output there, and standard input alone
// there. Files and pipes are Shift-JIS.
void choose_encoding(const command_line& command, runsift_run* r)
{
    const option_given& utf8 = command.options[OPTION_UTF8];
    const option_given& sjis = command.options[OPTION_SJIS];
    text_encoding asked = TEXT_BY_PLACE;
    if (utf8.given || sjis.given)
        asked = utf8.given && (!sjis.given || utf8.at > sjis.at) ? TEXT_UTF8 : TEXT_SJIS;
    else
        asked = take_text_setting();
    if (asked != TEXT_BY_PLACE) {
        r->utf8_in = r->utf8_out = asked == TEXT_UTF8;
        return;
    }
#if !defined(_WIN32)
    const bool utf8_locale = locale_encoding_of_the_environment() == LOCALE_UTF8;
    r->utf8_out = utf8_locale && is_terminal(STDOUT_FD);
    r->utf8_in = utf8_locale && command.operand_count == 0 && is_terminal(STDIN_FD);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    take_command_line(&argc, &argv);
    start_messages("runsift");
    take_simd_setting();
    const command_line command = read_command_line(argc, argv, OPTIONS, OPTION_COUNT);
    int answered = answer_command_line(command, "runsift", HELP, MSG_USAGE_RUNSIFT, sift_way_name());
    if (answered >= 0)
        return answered;
    binary_stdin();
    binary_stdout();  // the host's line ends are made as the output is written

    static runsift_run run;
    run.in = input_from(command.operand_count, command.operands);
    run.state.mode = mode_of(command);
    choose_encoding(command, &run);
    const thread_setting threads = take_thread_setting();
    run.threads = threads.threads;
    run.threads_asked = threads.asked;
    while (!run.ended) {
        long long at = 0, size = 0;
        int worth = threads_for_the_rest(&run, &at, &size);
        if (worth > 1)
            sift_in_pieces(&run, at, size, worth);
        else if (run.utf8_in)
            sift_a_utf8_buffer(&run);
        else
            sift_a_buffer(&run);
        tell_notes(&run);
        run.ended = run.ended || input_over(&run.in);
    }
    write_out(&run, run.output, finish_runs(&run.state, run.output));
    tell_replacements(run);
    if (close(STDOUT_FD) != 0)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    return run.in.failed ? 1 : 0;
}
