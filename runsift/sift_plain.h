// What every way of sifting shares: the run rules a pair at a time, which
// every way must equal and which each uses for what its blocks leave, and
// where the pairs of a block start.
#ifndef RUNSIFT_SIFT_PLAIN_H
#define RUNSIFT_SIFT_PLAIN_H

#include <cstdint>

#include "sift.h"

// One pair of the double-byte string: its bytes go out when it is kanji or
// katakana, and a line end follows when it ends a run of a kept class.
inline unsigned char* emit_pair(run_state* state, unsigned char a, unsigned char b,
                                unsigned char* out)
{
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
// lead byte at the very end is left pending.
inline unsigned char* sift_tail(run_state* state, const unsigned char* in, int from, int count,
                         unsigned char* out)
{
    int i = from;
    while (i < count) {
        unsigned char b = in[i];
        if (!is_lead_byte(b)) {
            i += 1;
        } else if (i + 1 < count) {
            out = emit_pair(state, b, in[i + 1], out);
            i += 2;
        } else {
            state->lead_pending = true;
            state->lead = b;
            i += 1;
        }
    }
    return out;
}

// A pending lead byte from the previous block pairs with this block's first byte.
inline int take_pending(run_state* state, const unsigned char* in, int count, unsigned char** out)
{
    if (!state->lead_pending || count == 0)
        return 0;
    state->lead_pending = false;
    *out = emit_pair(state, state->lead, in[0], *out);
    return 1;
}

constexpr int BLOCK = 64;
constexpr std::uint64_t EVEN_BITS = 0x5555555555555555u;

// The bytes of a block that start a pair, given that byte 0 is not the second
// byte of a pair. A byte after a non-lead byte is always where a character
// starts, so within each run of lead bytes the pairs start at the run's 1st,
// 3rd, 5th... byte. Adding a run's lowest bit to the mask clears the whole run
// by carrying, which picks out the runs that begin at an even position.
inline std::uint64_t pair_starts(std::uint64_t lead)
{
    std::uint64_t run_begins = lead & ~(lead << 1);
    std::uint64_t from_even = lead & ~(lead + (run_begins & EVEN_BITS));
    std::uint64_t from_odd = lead & ~from_even;
    return (from_even & EVEN_BITS) | (from_odd & ~EVEN_BITS);
}

// The way entries, one source each: the portable one of 64-bit words, the
// same with Advanced SIMD, and the x86 block ways.
int sift_runs_words(run_state* state, const unsigned char* in, int count, unsigned char* out);
int sift_runs_neon(run_state* state, const unsigned char* in, int count, unsigned char* out);
int sift_runs_avx2(run_state* state, const unsigned char* in, int count, unsigned char* out);
int sift_runs_avx512(run_state* state, const unsigned char* in, int count, unsigned char* out);

#endif
