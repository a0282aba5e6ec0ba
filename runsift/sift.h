// The kanji and katakana run filter, over input that arrives in blocks.
//
// The output is defined over the whole input as one double-byte string; the
// state below is all that has to cross a block boundary for the blocks to give
// exactly that output: the class of the last pair, and a lead byte whose
// second byte is the first byte of the next block.
#ifndef RUNSIFT_SIFT_H
#define RUNSIFT_SIFT_H

#include "sjis_scan.h"

constexpr int RUN_BUFFER_SIZE = 196608;
constexpr unsigned char END_MARKER = 0xFF;

// The most output bytes that sifting `in_count` input bytes (plus a pending
// lead byte) can need: every pair gives at most its two bytes and a line end,
// and the fast path moves up to 128 bytes past what it keeps.
constexpr int sift_output_bound(int in_count)
{
    return (in_count + 1) / 2 * 3 + 3 + 128;
}

struct run_state {
    char_class prev;      // class of the last pair; CLASS_OTHER before the first
    bool lead_pending;    // the last block ended in a lead byte that starts a pair
    unsigned char lead;   // that lead byte
};

constexpr run_state RUN_STATE_START = {CLASS_OTHER, false, 0};

// Sift in[0, count) after whatever earlier blocks went through `state`, and
// write the output at `out`, which must hold sift_output_bound(count) bytes.
// `in` holds data only: the caller cuts the input at its end marker. Returns
// the number of bytes written.
//
// Blocks of 64 bytes are sifted in the widest of these ways that the
// processor has; every way gives the same bytes as the plain rules, a pair
// at a time.
enum sift_way { SIFT_WORDS, SIFT_NEON, SIFT_AVX2, SIFT_AVX512 };
constexpr int SIFT_WAYS = 4;

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out);

// The way that sift_runs takes on this host, as the processor and the
// environment (SUITE_SIMD) allow; whether a way is built in and the host
// can run it; its name.
sift_way chosen_sift_way();
bool can_sift_by(sift_way way);
const char* sift_way_name(sift_way way);

// The same by the given way, which the host must be able to run: for the
// tests and benchmarks that compare the ways.
int sift_runs_by(sift_way way, run_state* state, const unsigned char* in, int count, unsigned char* out);

// The input has ended: a lead byte still pending takes the end marker as its
// second byte. Writes at most 3 bytes at `out`; returns how many.
int finish_runs(run_state* state, unsigned char* out);

#endif
