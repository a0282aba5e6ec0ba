// Cutting Shift-JIS text into chattora's morphemes, over input that arrives
// in pieces.
//
// Each input line is one text, cut by chattora's own splitter: a line end
// goes before each pair whose class differs from that of the pair before it
// in the line, and before and after each mark (whose follower then starts
// the next morpheme without one); a line that has given a pair and ends in
// no mark is closed with one. Single bytes are dropped. A lead byte right
// before a line end, or at the very end of the input, pairs with the zero
// that ends chattora's text. The state below is all that crosses from one
// piece to the next.
#ifndef MORPHCUT_CUT_H
#define MORPHCUT_CUT_H

#include "corpus_file.h"
#include "sjis_scan.h"

struct cutter {
    unsigned last_class;  // of the line's last pair
    unsigned line_open;   // 1: the line has given a pair
    unsigned after_mark;  // 1: that pair was a mark
    bool lead_pending;    // the input so far ends in a lead byte that starts a pair
    unsigned char lead;
};

constexpr cutter CUTTER_START = {CLASS_OTHER, 0, 0, false, 0};

// The most output bytes that cutting `in_count` bytes can need: a pair gives
// its two bytes and at most two line ends, a line end one more, and a lead
// byte pending from the piece before pairs with this piece's first byte; the
// vector ways store up to 128 bytes past what they keep.
constexpr int cut_output_bound(int in_count)
{
    return (in_count + 1) * (1 + CORPUS_LINE_END_SIZE) + 128;
}

// What finish_cut writes at most: a pending pair and its line ends.
constexpr int CUT_FINISH_MAX = 2 + 3 * CORPUS_LINE_END_SIZE;

// Cuts in[0, count) after whatever went through `c` before, and writes the
// morphemes at `out`, which must hold cut_output_bound(count) bytes. Returns
// the number of bytes written.
//
// Blocks of 64 bytes are cut in the widest of these ways that the processor
// has; every way gives the same bytes as the plain rules, a byte at a time.
enum cut_way { CUT_WORDS, CUT_SSE2, CUT_AVX2, CUT_AVX512 };
constexpr int CUT_WAYS = 4;

int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out);

// The way that cut_text takes on this host, as the processor and the
// environment (SUITE_SIMD) allow; whether a way is built in and the host
// can run it; its name.
cut_way chosen_cut_way();
bool can_cut_by(cut_way way);
const char* cut_way_name(cut_way way);

// The same by the given way, which the host must be able to run: for the
// tests and benchmarks that compare the ways.
int cut_text_by(cut_way way, cutter* c, const unsigned char* in, int count, unsigned char* out);

// The same by the plain rules alone, a byte at a time.
int cut_text_plain(cutter* c, const unsigned char* in, int count, unsigned char* out);

// The input has ended: a lead byte still pending pairs with the zero, and
// the last line is closed. Writes at most CUT_FINISH_MAX bytes at `out`;
// returns how many.
int finish_cut(cutter* c, unsigned char* out);

#endif
