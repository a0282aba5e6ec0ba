// The run filter on a regular file in pieces, on several threads: what a
// piece tells, and how the writer mends where one starts
// (pieces/file_pieces.h does the rest).
//
// A piece may start after any byte that is not a lead byte: such a byte
// always ends a character, a single byte or a pair's second byte, whatever
// came before it. A piece is sifted as if nothing came before it, which
// differs from one run through the file only at its first pair: there one
// run writes a line end when the pair before it was kept and of another
// class. The writer puts that line end in.
#ifndef RUNSIFT_SIFT_PIECES_H
#define RUNSIFT_SIFT_PIECES_H

#include <cerrno>
#include <cstring>

#include "os/write_all.h"
#include "pieces/file_pieces.h"
#include "runsift/sift_plain.h"

struct sift_piece_result {
    bool has_pair;       // a whole pair, not only a lead byte left pending at its end
    char_class first;    // the class of its first pair
    bool first_kept;
    run_state end;       // after it: the class of its last pair, a lead byte pending
    bool ended;          // it holds the end marker, and was cut there
    long long marker;    // the marker's offset in the file
};

// The writer's side, with the state of the run through what came before.
struct sift_pieces {
    using result = sift_piece_result;

    run_state* state;
    int out_fd;
    int write_error;  // the errno of the write that failed; 0: none
    bool ended;
    long long marker;
    void (*after_output)();  // told of each output written; none when nullptr

    static bool may_start_after(unsigned char b)
    {
        return !is_lead_byte(b);
    }

    static constexpr int LOOKAHEAD = PIECE_LOOKAHEAD;

    // Pieces that a core's caches hold with their output: larger ones
    // measured slower on one thread and on four.
    static constexpr int PIECE = 64 * 1024;

    // One byte of room before the output, for the line end the writer may put in.
    static int output_bound(int count)
    {
        return sift_output_bound(count) + 1;
    }

    int work(const unsigned char* in, int count, long long at, unsigned char* out, sift_piece_result* r) const
    {
        int first = 0;  // its first pair, before END_MARKER if there is one
        while (first < count && !is_lead_byte(in[first]) && in[first] != END_MARKER)
            first++;
        r->has_pair = first + 1 < count && is_lead_byte(in[first]);
        r->first = r->has_pair ? classify_pair_kana_mark(in[first], in[first + 1]) : CLASS_OTHER;
        r->first_kept = r->first != CLASS_OTHER;
        r->end = RUN_STATE_START;
        int n = sift_runs(&r->end, in, count, out + 1);
        r->ended = r->end.ended_at >= 0;
        r->marker = r->ended ? at + r->end.ended_at : -1;
        return n;
    }

    bool hand_on(const sift_piece_result& r, unsigned char* out, int count)
    {
        unsigned char* o = out + 1;
        if (r.has_pair && state->prev != CLASS_OTHER && r.first != state->prev) {
            // the line end after the first pair's bytes, kept or not
            o = out;
            if (r.first_kept) {
                o[0] = o[1];
                o[1] = o[2];
                o[2] = '\n';
            } else {
                o[0] = '\n';
            }
            count++;
        }
        if (r.has_pair)
            state->prev = r.end.prev;
        state->lead_pending = r.end.lead_pending;
        state->lead = r.end.lead;
        return put(o, count) && !end_at(r.ended, r.marker);
    }

    bool go_on(const unsigned char* in, int count, long long at)
    {
        static unsigned char out[sift_output_bound(PIECE_SIZE)];
        int n = sift_runs(state, in, count, out);
        return put(out, n) && !end_at(state->ended_at >= 0, at + state->ended_at);
    }

    bool put(const unsigned char* bytes, int count)
    {
        if (write_all(out_fd, bytes, count) != count) {
            write_error = errno != 0 ? errno : EIO;
            return false;
        }
        if (after_output != nullptr)
            after_output();
        return true;
    }

    bool end_at(bool marker_found, long long at)
    {
        if (marker_found) {
            ended = true;
            marker = at;
        }
        return ended;
    }
};

// A lead byte pending at the end of the file before pairs with this file's
// first byte, at `from`, before the pieces begin (END_MARKER too, which
// then ends the input there). Returns 1 when that byte was read and sifted,
// its output in out[0, *written); 0 when no lead byte is pending, or the
// file has no byte at `from` (the byte stays pending); -1 after a read
// error, with errno.
inline int take_pair_across_files(run_state* state, int fd, long long from, unsigned char* out, int* written)
{
    *written = 0;
    if (!state->lead_pending)
        return 0;
    unsigned char second = 0;
    int got = read_at(fd, &second, 1, from);
    if (got <= 0)
        return got;
    *written = sift_runs(state, &second, 1, out);
    return 1;
}

#endif
