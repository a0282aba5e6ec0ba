// The run filter on a regular file in pieces, on several threads: what a
// piece tells, and how the writer mends where one starts
// (pieces/file_pieces.h does the rest).
//
// A piece may start after any byte that is not a lead byte: such a byte
// always ends a character, a single byte or a pair's second byte, whatever
// came before it. A piece is sifted as if nothing came before it, which
// differs from one run through the file only at its first pair (whole
// runs: its first character): there one run writes a line end when the
// pair before it was kept and of another class. The writer puts that line
// end in.
#ifndef RUNSIFT_SIFT_PIECES_H
#define RUNSIFT_SIFT_PIECES_H

#include <cerrno>
#include <cstring>

#include "os/write_all.h"
#include "pieces/file_pieces.h"
#include "runsift/sift_plain.h"

struct sift_piece_result {
    bool has_pair = false;         // a whole pair, not only a lead byte left pending at its end (whole runs: a character)
    char_class first = CLASS_OTHER;  // the class of its first pair (whole runs: of its first character)
    bool first_kept = false;
    run_state end;                 // after it: the class of its last pair, a lead byte pending
    bool ended = false;            // it holds the end marker, and was cut there
    long long marker = -1;         // the marker's offset in the file
    int told_after = -1;           // the output bytes before the place to tell at, when the piece holds it; -1: none
};

// The writer's side, with the state of the run through what came before.
struct sift_pieces {
    using result = sift_piece_result;

    run_state* state = nullptr;
    int out_fd = -1;
    bool host_text = false;  // each 0x0A goes out as the host's line end (write_host_text)
    int write_error = 0;  // the errno of the write that failed; 0: none
    bool ended = false;
    long long marker = -1;
    // What the program tells once the output of the input before the
    // offset tell_at is out, as one thread reading the file would (-1:
    // nothing): tell(run).
    // The threads read tell_at as they work; only the writer moves `told`.
    long long tell_at = -1;
    bool told = false;
    void (*tell)(void* run) = nullptr;
    void* run = nullptr;
    int last_out = -1;  // the last byte written; -1: none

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

    // Sifts in[0, count), at `at` in the file, into out, in two parts when
    // the place to tell at falls inside it; *told_after is the output of
    // the first part then.
    int sift_around_tell(run_state* s, const unsigned char* in, int count, long long at, unsigned char* out,
                         int* told_after) const
    {
        *told_after = -1;
        if (tell_at <= at || tell_at > at + count)
            return sift_runs(s, in, count, out);
        const int before = static_cast<int>(tell_at - at);
        *told_after = sift_runs(s, in, before, out);
        if (s->ended_at >= 0)
            return *told_after;
        int n = sift_runs(s, in + before, count - before, out + *told_after);
        if (s->ended_at >= 0)
            s->ended_at += before;
        return *told_after + n;
    }

    int work(const unsigned char* in, int count, long long at, unsigned char* out, sift_piece_result* r) const
    {
        int first = 0;  // its first pair, before END_MARKER if there is one
        while (first < count && !is_lead_byte(in[first]) && in[first] != END_MARKER)
            first++;
        *r = sift_piece_result();
        r->end.mode = state->mode;
        if (state->mode.whole) {
            // Its first character, a single byte too, decides; the line end
            // goes before it. A lead byte alone at the stretch's end waits
            // for its second byte: no class yet.
            const bool lead_alone = count == 1 && is_lead_byte(in[0]);
            r->has_pair = count > 0 && in[0] != END_MARKER && !lead_alone;
            r->first = r->has_pair && first == 0 ? whole_class(state->mode, in[0], in[1]) : CLASS_OTHER;
        } else {
            r->has_pair = first + 1 < count && is_lead_byte(in[first]);
            r->first = r->has_pair ? classify_pair_kana_mark(in[first], in[first + 1]) : CLASS_OTHER;
            r->first_kept = r->first != CLASS_OTHER;
        }
        int n = sift_around_tell(&r->end, in, count, at, out + 1, &r->told_after);
        r->ended = r->end.ended_at >= 0;
        r->marker = r->ended ? at + r->end.ended_at : -1;
        return n;
    }

    bool hand_on(const sift_piece_result& r, unsigned char* out, int count)
    {
        unsigned char* o = out + 1;
        int told_after = r.told_after;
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
            told_after += told_after > 0 ? 1 : 0;  // the line end belongs to the first pair
        }
        if (r.has_pair)
            state->prev = r.end.prev;
        state->lead_pending = r.end.lead_pending;
        state->lead = r.end.lead;
        return put_telling(o, count, told_after) && !end_at(r.ended, r.marker);
    }

    bool go_on(const unsigned char* in, int count, long long at, unsigned char* out)
    {
        int told_after = -1;
        int n = sift_around_tell(state, in, count, at, out, &told_after);
        return put_telling(out, n, told_after) && !end_at(state->ended_at >= 0, at + state->ended_at);
    }

    // The output, with what there is to tell after its first told_after
    // bytes (-1: nothing).
    bool put_telling(const unsigned char* bytes, int count, int told_after)
    {
        if (told_after < 0 || told)
            return put(bytes, count);
        if (!put(bytes, told_after))
            return false;
        tell(run);
        told = true;
        return put(bytes + told_after, count - told_after);
    }

    bool put(const unsigned char* bytes, int count)
    {
        int written = host_text ? write_host_text(out_fd, bytes, count) : write_all(out_fd, bytes, count);
        if (written != count) {
            write_error = errno != 0 ? errno : EIO;
            return false;
        }
        if (count > 0)
            last_out = bytes[count - 1];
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
