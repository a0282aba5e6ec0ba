// The cutter on a regular file in pieces, on several threads: when a
// stretch of the file is worth threads, what a piece tells, and what the
// writer does with it (pieces/file_pieces.h does the rest).
//
// Every line end ends a text, and leaves the cutter as it starts: a piece
// that starts after a line end is cut from nothing, and its output is what
// one run through the file gives there. So the writer only writes the
// outputs in order, and counts the lines, for the message that names a line
// of UTF-8 (each piece looks at its own lines, from its start).
//
// One run holds a line's output until the line is whole, and judges a line
// whose output comes to OUTPUT_BLOCK bytes or more on its first part. A
// piece stands aside from such lines: when one of its lines may be that
// long, or it does not end in a line end, it gives nothing, and the writer
// stops there for the program to go on alone, a buffer at a time, as one
// run does.
#ifndef MORPHCUT_CUT_PIECES_H
#define MORPHCUT_CUT_PIECES_H

#include <cstring>

#include "cli/input_files.h"
#include "corpus/corpus_file.h"
#include "corpus/corpus_words.h"
#include "morphcut/cut.h"
#include "os/file_io.h"
#include "os/held_signals.h"
#include "pieces/file_pieces.h"
#include "pieces/threads.h"
#include "scan/utf8_lines.h"

// The output is held and written in parts of about this many bytes; a line
// whose morphemes come to this many goes in parts.
constexpr int OUTPUT_BLOCK = 65536;

// A piece looks at windows of this many bytes: a line that reaches over a
// whole window may be long, and one that does not is shorter than two, whose
// output stays below OUTPUT_BLOCK, even with a line end of two bytes after
// every byte of it.
constexpr int LINE_WINDOW = (OUTPUT_BLOCK / (1 + CORPUS_LINE_END_SIZE) - 2) / 2;
static_assert(cut_output_bound(2 * LINE_WINDOW) - CUT_SLACK < OUTPUT_BLOCK, "a line shorter than two windows is held whole");

struct cut_piece_result {
    long long start = 0;      // the piece's offset in the file
    long long lines = 0;      // its line ends, up to the line of UTF-8 when it has one
    long long utf8_line = 0;  // its first line that looks like UTF-8, from 1; 0: none
    bool stand_aside = false;  // a line that may be long, or no line end at its end: it gave nothing
};

// The writer's side, writing through the program's corpus writer.
struct cut_pieces {
    using result = cut_piece_result;

    corpus_writer* writer = nullptr;
    corpus_word_watch* words = nullptr;      // the corpus's words, counted as they are written
    long long lines = 0;                     // the input's line ends so far
    corpus_result written = CORPUS_WRITTEN;  // until a write fails
    long long utf8_line = 0;                 // the input's line that looks like UTF-8; 0: none
    long long resume_at = -1;                // where the program goes on alone; -1: at the stretch's end
    bool sjis_trusted = false;               // every line is Shift-JIS, however it looks: none is judged

    static bool may_start_after(unsigned char b)
    {
        return b == '\n';
    }

    // The end of a piece is the first line end past its place: a line that
    // reaches beyond this is long anyway.
    static constexpr int LOOKAHEAD = 2 * LINE_WINDOW + 1;

    // Pieces large beside their lookahead, which every piece reads.
    static constexpr int PIECE = PIECE_SIZE;

    static int output_bound(int count)
    {
        return cut_output_bound(count);
    }

    // Whether every window of the piece holds a line end.
    static bool lines_are_short(const unsigned char* in, int count)
    {
        for (int at = 0; at < count; at += LINE_WINDOW) {
            int window = count - at < LINE_WINDOW ? count - at : LINE_WINDOW;
            if (std::memchr(in + at, '\n', static_cast<std::size_t>(window)) == nullptr)
                return false;
        }
        return true;
    }

    int work(const unsigned char* in, int count, long long at, unsigned char* out, cut_piece_result* r) const
    {
        *r = cut_piece_result();
        r->start = at;
        if (count == 0)
            return 0;
        if (in[count - 1] != '\n' || !lines_are_short(in, count)) {
            r->stand_aside = true;
            return 0;
        }
        cutter c;
        int n = cut_text(&c, in, count, out);
        if (c.marked && !sjis_trusted) {  // a line that might be UTF-8: looked at closer, and the output cut before it
            utf8_watch w;
            watch_utf8(&w, in, count);
            if (w.found != 0) {
                r->utf8_line = w.found;
                c = cutter();
                n = cut_text(&c, in, w.found_at, out);
            }
        }
        r->lines = c.lines;
        return n;
    }

    bool hand_on(const cut_piece_result& r, unsigned char* out, int count)
    {
        if (r.stand_aside) {
            resume_at = r.start;
            return false;
        }
        if (count > 0) {
            written = write_corpus(writer, out, count);
            if (written != CORPUS_WRITTEN)
                return false;
            count_written_words(words, out, count);
        }
        if (writer->is_file && signal_waiting())
            return false;  // the signal acts once the pieces stop
        if (r.utf8_line != 0) {
            utf8_line = lines + r.utf8_line;
            return false;
        }
        lines += r.lines;
        return true;
    }

    // A stretch with no line end to start a piece at is a long line, which
    // the program goes through alone (a piece before it has stood aside).
    bool go_on(const unsigned char*, int, long long at, unsigned char*)
    {
        resume_at = at;
        return false;
    }
};

// When the threads take a stretch of a file. A regular file that is large
// enough is cut in pieces from a line start up to its last line end. One
// thread goes on alone through the rest of a file whose end has no line end
// in sight; and after pieces stood aside for a long line, through a stretch
// of pieces that doubles each time they stand aside again, so that the
// threads of a file of long lines do not read ahead and cut for nothing at
// every line start.
struct alone_stretch {
    int file = -1;         // the operand; -1: none
    long long until = -1;  // the file's offset up to which; -1: its end
    long long pieces = 1;  // the stretch's length the next time, in pieces
};

constexpr long long MOST_PIECES_ALONE = 64;

// Where the last line end of file[from, to) is: the offset just after it,
// or -1 when the last LAST_LINE_LOOK bytes hold none. `block` holds the
// reads: READ_BLOCK bytes.
constexpr long long LAST_LINE_LOOK = 1 << 20;

inline long long after_last_line_end(int fd, long long from, long long to, unsigned char* block)
{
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

// The threads that the current file from where it stands is worth, up to
// `threads`: 1 where it is no regular file, too short, or one thread must
// go through it; else the stretch [*at, *to) is worth them, *to just after
// its last line end, which is looked for through `block` (READ_BLOCK bytes).
inline int threads_for_stretch(input_files* in, int threads, bool asked, alone_stretch* alone, long long* at,
                               long long* to, unsigned char* block)
{
    long long size = 0;
    if (threads < 2 || !at_a_file(in) || !file_for_pieces(in->fd, at, &size))
        return 1;
    if (in->next == alone->file && (alone->until < 0 || *at < alone->until))
        return 1;
    if (threads_for(size - *at, cut_pieces::PIECE, threads, asked) < 2)
        return 1;
    *to = after_last_line_end(in->fd, *at, size, block);
    if (*to < 0) {
        alone->file = in->next;  // its end is looked at once, not at every line start
        alone->until = -1;
        alone->pieces = 1;
        return 1;
    }
    return threads_for(*to - *at, cut_pieces::PIECE, threads, asked);
}

// After the pieces of a stretch that stopped at `stopped`: the stretch
// that one thread goes through next, if any.
inline void after_pieces(alone_stretch* alone, int file, long long stopped, long long to)
{
    if (stopped == to) {
        alone->pieces = 1;
        return;
    }
    alone->file = file;
    alone->until = stopped + alone->pieces * PIECE_SIZE;
    if (alone->pieces < MOST_PIECES_ALONE)
        alone->pieces *= 2;
}

#endif
