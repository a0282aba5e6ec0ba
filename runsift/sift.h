// The kanji and katakana run filter, over input that arrives in blocks.
//
// The output is defined over the whole input as one double-byte string; the
// state below is all that has to cross a block boundary for the blocks to give
// exactly that output: the class of the last pair, and a lead byte whose
// second byte is the first byte of the next block.
#ifndef RUNSIFT_SIFT_H
#define RUNSIFT_SIFT_H

#include "scan/sjis_scan.h"
#include "simd/cpu_features.h"

constexpr int RUN_BUFFER_SIZE = 196608;

// The bytes past what it keeps that a way's stores may reach: two of the
// widest stores, a 64-byte register's. Each way asserts that its own stores
// stay within it.
constexpr int SIFT_SLACK = 2 * 64;

// The most output bytes that sifting `in_count` input bytes (plus a pending
// lead byte) can need: every pair gives at most its two bytes and a line
// end, and the stores of a way reach SIFT_SLACK bytes past what it keeps.
constexpr int sift_output_bound(int in_count)
{
    return (in_count + 1) / 2 * 3 + 3 + SIFT_SLACK;
}

// Which runs are kept, and how they end. The filter's own runs (not whole)
// run on over single bytes and line ends, and a line end follows the first
// pair of a new run; whole runs (--whole, --kanji, --katakana) end at any
// character that is not of their class, each on a line of its own.
struct sift_mode {
    bool whole = false;
    bool kanji = true;     // whole runs of kanji are kept
    bool katakana = true;  // whole runs of katakana are kept
};

struct run_state {
    sift_mode mode;
    char_class prev = CLASS_OTHER;  // class of the last pair (whole runs: of the last character); CLASS_OTHER before the first
    bool lead_pending = false;      // the last block ended in a lead byte that starts a pair
    unsigned char lead = 0;         // that lead byte
    int ended_at = -1;              // where END_MARKER ended the input in the last bytes sifted; -1: it did not
};

// Sifts in[0, count) after whatever earlier blocks went through `state`, and
// writes the output at `out`, which must hold sift_output_bound(count)
// bytes. Returns the number of bytes written. The first END_MARKER ends
// the input: state->ended_at is its index in `in` (-1 where there is none),
// and nothing after it is sifted.
//
// Blocks of 64 bytes are sifted in the widest way that the processor has;
// every way gives the same bytes as the plain rules, a pair at a time.
int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out);

// A way of sifting (runsift/ways.h).
using sift_fn = int (*)(run_state* state, const unsigned char* in, int count, unsigned char* out);

// The name of the way that sifts here, for --version.
const char* sift_way_name();

#endif
