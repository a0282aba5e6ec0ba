// What every way of sifting shares: the run rules a pair at a time, which
// every way must equal and which each uses for what its blocks leave, and
// the end of the input, which every way ends alike.
#ifndef RUNSIFT_SIFT_PLAIN_H
#define RUNSIFT_SIFT_PLAIN_H

#include <cstdint>

#include "runsift/sift.h"
#include "scan/sjis_blocks.h"

// The class of a pair in whole runs: of the classes that the mode keeps,
// else CLASS_OTHER.
inline char_class whole_class(const sift_mode& mode, unsigned char a, unsigned char b)
{
    char_class c = classify_pair_whole(a, b);
    bool kept = (c == CLASS_KANJI && mode.kanji) || (c == CLASS_KATAKANA && mode.katakana);
    return kept ? c : CLASS_OTHER;
}

// One character of whole runs, of class `cur` (a single byte is
// CLASS_OTHER): a line end goes before it when it ends a run, and its bytes
// go out when it is kept.
inline unsigned char* emit_whole(run_state* state, char_class cur, unsigned char a, unsigned char b,
                                 unsigned char* out)
{
    if (state->prev != CLASS_OTHER && cur != state->prev)
        *out++ = '\n';
    if (cur != CLASS_OTHER) {
        out[0] = a;
        out[1] = b;
        out += 2;
    }
    state->prev = cur;
    return out;
}

// A single byte, which only whole runs see: it ends a run.
inline unsigned char* emit_single_byte(run_state* state, unsigned char* out)
{
    if (!state->mode.whole)
        return out;
    return emit_whole(state, CLASS_OTHER, 0, 0, out);
}

// One pair of the double-byte string: its bytes go out when it is kanji or
// katakana, and a line end follows when it ends a run of a kept class
// (whole runs: emit_whole).
inline unsigned char* emit_pair(run_state* state, unsigned char a, unsigned char b,
                                unsigned char* out)
{
    if (state->mode.whole)
        return emit_whole(state, whole_class(state->mode, a, b), a, b, out);
    char_class cur = classify_pair_kana_mark(a, b);
    if (cur != CLASS_OTHER) {
        out[0] = a;
        out[1] = b;
        out += 2;
    }
    if (cur != state->prev && state->prev != CLASS_OTHER)
        *out++ = '\n';
    state->prev = cur;
    return out;
}

// Scan in[from, count) byte by byte, for what is left after the blocks; a
// lead byte at the very end is left pending, and END_MARKER ends it all.
inline unsigned char* sift_tail(run_state* state, const unsigned char* in, int from, int count,
                                unsigned char* out)
{
    int i = from;
    while (i < count) {
        unsigned char b = in[i];
        if (b == END_MARKER) {
            state->ended_at = i;
            break;
        }
        if (!is_lead_byte(b)) {
            out = emit_single_byte(state, out);
            i += 1;
        } else if (i + 1 < count) {
            out = emit_pair(state, b, in[i + 1], out);  // a lone lead byte pairs with END_MARKER, which ends it all
            if (in[i + 1] == END_MARKER) {
                state->ended_at = i + 1;
                break;
            }
            i += 2;
        } else {
            state->lead_pending = true;
            state->lead = b;
            i += 1;
        }
    }
    return out;
}

// The input has ended: a lead byte still pending takes the end marker as
// its second byte, and the last whole run gets its line end: at most a
// line end, the pair and the line end after it.
constexpr int FINISH_MAX = 4;

inline int finish_runs(run_state* state, unsigned char* out)
{
    unsigned char* o = out;
    if (state->lead_pending) {
        state->lead_pending = false;
        o = emit_pair(state, state->lead, END_MARKER, o);
    }
    if (state->mode.whole)
        o = emit_whole(state, CLASS_OTHER, 0, 0, o);
    return static_cast<int>(o - out);
}

// A file given up at a read error, as if it ended there: a lead byte that
// waits for its second byte is dropped, and an output that ends in a run
// (`in_a_run`: its last byte is no line end) gets a line end (written at
// `out`, 1 byte at most), so that what follows starts afresh. Returns the
// bytes written.
inline int end_given_up_file(run_state* state, bool in_a_run, unsigned char* out)
{
    if (state->mode.whole)
        in_a_run = state->prev != CLASS_OTHER;  // a kept pair may end in the byte 0x0A
    state->lead_pending = false;
    state->prev = CLASS_OTHER;
    if (in_a_run)
        out[0] = '\n';
    return in_a_run ? 1 : 0;
}


#endif
