// morphcut: Shift-JIS text in, chattora's corpus format out.
//
// Each input line is one text, cut into morphemes by chattora's own
// splitter, so that every line written is what chattora would have stored
// had it said that text. A line longer than chattora's text buffer goes
// through in pieces that never cut a character, and comes out as the whole
// line would. Every line that gives a morpheme ends with a line end, so
// that no text is glued onto the next.
//
// Its output is most often appended to a corpus that chattora may be
// growing at the same time, so it leaves in whole lines only, each write
// under the corpus lock when the output is a file: no other writer's text
// can land inside one of its lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "chattora.h"
#include "command_line.h"
#include "file_lock.h"
#include "input_files.h"
#include "std_streams.h"

namespace {

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: morphcut [FILE]...\n"
    "Cuts Shift-JIS text into the format of chattora's corpus morph.txt: one\n"
    "morpheme a line, cut as chattora cuts what it says, each input line closed\n"
    "with a line end. Reads the FILEs in order as one input, or standard input\n"
    "when there are none or for a FILE of -, and writes standard output; written\n"
    "to a file, it takes the lock that chattora takes.\n"
    "\n"
    "  --help       print this help and exit (as the only argument)\n"
    "  --version    print the version and exit\n"
    "\n"
    "Text in and out and the messages are Shift-JIS (code page 932). From UTF-8:\n"
    "  iconv -c -f UTF-8 -t CP932 story.txt | morphcut >> morph.txt\n"
    "and its messages on a UTF-8 terminal, the output still going to the file:\n"
    "  morphcut story.sjis 2>&1 >> morph.txt | iconv -f CP932 -t UTF-8\n"
    "Exit status: 0 when the text was written, 1 after an error message (a FILE\n"
    "that cannot be read is named, and the others are cut).\n"
    "See morphcut(1).\n";
// エラー　標準出力に書き込めません
const char WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
// エラー　標準出力をロックできません
const char LOCK_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xF0\x83\x8D\x83\x62\x83\x4E\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n";

constexpr int READ_BLOCK = 65536;
constexpr int PIECE_MAX = TEXT_SIZE - 1;  // a piece of a line is one text of chattora's

// A line on its way through: its current piece, and what the pieces before
// it left, so that a morpheme that runs across a piece boundary is cut as
// in the whole line.
struct line_state {
    unsigned char piece[PIECE_MAX + 1];  // and the zero that a lone lead byte at the line's end pairs with
    int length;
    bool open;                 // earlier bytes of the line have been taken
    bool in_pair;              // the piece ends in a lead byte whose second byte is still to come
    bool any_pairs;            // the line has given a double-byte character
    bool last_was_mark;        // ... and the last one was a mark, which ends its own line
    char_class last_class;     // the class of that last one
};

// What is on its way to standard output: whole lines leave together, in
// writes of about OUTPUT_BLOCK bytes. A line longer than that leaves in
// several, and the lock is held from the first to the last.
constexpr int OUTPUT_BLOCK = 65536;
constexpr int STDOUT_FD = 1;
struct output {
    unsigned char bytes[OUTPUT_BLOCK + APPEND_MAX];
    int length;
    bool lockable;   // a file: every write under the corpus lock
    bool locked;     // a line is on its way out in pieces
};

output pending;

bool is_regular_file(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

// Writes out the lines that are whole, or everything when `all`. A line
// that would still fill half the buffer goes in part.
void flush_lines(bool all)
{
    int cut = pending.length;
    if (!all) {
        while (cut > 0 && pending.bytes[cut - 1] != '\n')
            cut--;
        if (pending.length - cut > OUTPUT_BLOCK / 2)
            cut = pending.length;
    }
    if (cut == 0)
        return;
    if (pending.lockable && !pending.locked) {
        if (!lock_file(STDOUT_FD))
            fail(LOCK_ERROR);
        pending.locked = true;
    }
    if (!write_or_undo(STDOUT_FD, pending.bytes, cut, corpus_file_size(STDOUT_FD)))
        fail(WRITE_ERROR);
    if (pending.locked && pending.bytes[cut - 1] == '\n') {
        unlock_file(STDOUT_FD);
        pending.locked = false;
    }
    std::memmove(pending.bytes, pending.bytes + cut, static_cast<std::size_t>(pending.length - cut));
    pending.length -= cut;
}

// At most APPEND_MAX bytes at a time.
void write_out(const void* bytes, std::size_t count)
{
    std::memcpy(pending.bytes + pending.length, bytes, count);
    pending.length += static_cast<int>(count);
    if (pending.length >= OUTPUT_BLOCK)
        flush_lines(false);
}

// The piece's morphemes, continuing the line as far as the line has gone.
void cut_piece(line_state* line)
{
    line->piece[line->length] = 0;
    unsigned char pairs[TEXT_SIZE + 2];
    extract_double_bytes(pairs, line->piece, line->length);
    line->length = 0;
    if (pairs[0] == 0)
        return;
    // In the whole line the splitter would have met a class change here.
    if (line->any_pairs && !line->last_was_mark && !is_punctuation(pairs) && class_at(pairs, 0) != line->last_class)
        write_out(LINE_END, LINE_END_SIZE);
    unsigned char out[APPEND_MAX];
    write_out(out, static_cast<std::size_t>(write_morphemes(pairs, out)));
    int last = 0;
    while (pairs[last + 2] != 0)
        last += 2;
    line->any_pairs = true;
    line->last_was_mark = is_punctuation(pairs + last);
    line->last_class = class_at(pairs, last);
}

void end_line(line_state* line)
{
    cut_piece(line);
    if (line->any_pairs && !line->last_was_mark)
        write_out(LINE_END, LINE_END_SIZE);
    line->any_pairs = false;
    line->in_pair = false;
    line->open = false;
}

// One byte of a line. A piece ends before a character that would not fit.
void add_byte(line_state* line, unsigned char b)
{
    if (line->in_pair) {
        line->in_pair = false;
    } else {
        int need = is_lead_byte(b) ? 2 : 1;
        if (line->length + need > PIECE_MAX)
            cut_piece(line);
        line->in_pair = need == 2;
    }
    line->piece[line->length++] = b;
}

// The bytes of block[at, end) up to and including the next line end;
// returns where the next line starts. A line that lies whole in the block
// and fits one piece goes in at once; any other a byte at a time.
int take_line(line_state* line, const unsigned char* block, int at, int end)
{
    const void* found = std::memchr(block + at, '\n', static_cast<std::size_t>(end - at));
    int stop = found == nullptr ? end : static_cast<int>(static_cast<const unsigned char*>(found) - block);
    if (found != nullptr && !line->open && stop - at <= PIECE_MAX) {
        std::memcpy(line->piece, block + at, static_cast<std::size_t>(stop - at));
        line->length = stop - at;
        end_line(line);
        return stop + 1;
    }
    for (int k = at; k < stop; k++)
        add_byte(line, block[k]);
    line->open = line->open || stop > at;
    if (found == nullptr)
        return end;
    end_line(line);
    return stop + 1;
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    int answered = answer_help_or_version(argc, argv, "morphcut", HELP);
    if (answered >= 0)
        return answered;
    binary_stdin();
    binary_stdout();  // the line ends written are the host's already
    pending.lockable = is_regular_file(STDOUT_FD);

    static unsigned char block[READ_BLOCK];
    static line_state line;
    input_files in = input_from(argc, argv, 1);
    for (;;) {
        int got = read_input(&in, block, READ_BLOCK);
        for (int at = 0; at < got;)
            at = take_line(&line, block, at, got);
        if (got < READ_BLOCK)
            break;
    }
    if (line.open)
        end_line(&line);
    flush_lines(true);
    if (close(STDOUT_FD) != 0)
        fail(WRITE_ERROR);
    return in.failed ? 1 : 0;
}
