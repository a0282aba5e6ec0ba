// Cutting Shift-JIS text into chattora's morphemes, over input that arrives
// in pieces.
//
// Each input line is one text, cut by the rule that chattora cuts by
// (morphemes/morpheme_cut.h). Single bytes are dropped. A lead byte right
// before a line end, or at the very end of the input, pairs with the zero
// that ends chattora's text. The state below is all that crosses from one
// piece to the next.
#ifndef MORPHCUT_CUT_H
#define MORPHCUT_CUT_H

#include "corpus/corpus_file.h"
#include "morphemes/morpheme_cut.h"
#include "scan/sjis_scan.h"
#include "simd/cpu_features.h"

struct cutter {
    morpheme_cut line;           // the line being cut, each line a text of its own
    bool lead_pending = false;   // the input so far ends in a lead byte that starts a pair
    unsigned char lead = 0;
    // For the watch on text in UTF-8: every line whose first byte of 0x80
    // or above leads a UTF-8 sequence is marked (Shift-JIS text almost never
    // has one), for the caller to look at closer.
    unsigned line_plain = 1;     // 1: the line has no byte of 0x80 or above yet
    unsigned marked = 0;         // 1: such a line was met; the caller clears it
    long long lines = 0;         // the line ends cut
    // Or the cut stops right before such a byte, so that the caller may
    // watch the line from there: stopped_at is its index in the piece (-1:
    // the whole piece was cut). Until that byte the line has only bytes
    // below 0x80, which give no morphemes, so what the cut wrote is all
    // that comes before the line.
    bool stop_at_marked = false;
    int stopped_at = -1;
};

// The bytes past what it keeps that a way's stores may reach: two of the
// widest stores, a 64-byte register's. Each way asserts that its own stores
// stay within it.
constexpr int CUT_SLACK = 2 * 64;

// The most output bytes that cutting `in_count` bytes can need: a pair gives
// its two bytes and at most two line ends, a line end one more, and a lead
// byte pending from the piece before pairs with this piece's first byte;
// the stores of a way reach CUT_SLACK bytes past what it keeps.
constexpr int cut_output_bound(int in_count)
{
    return (in_count + 1) * (1 + CORPUS_LINE_END_SIZE) + CUT_SLACK;
}

// A read is cut a step at a time, so that the output is flushed often
// enough to leave in writes of about OUTPUT_BLOCK bytes.
constexpr int CUT_STEP = 16384;

// What finish_cut writes at most: a pending pair and its line ends.
constexpr int CUT_FINISH_MAX = 2 + 3 * CORPUS_LINE_END_SIZE;

// Cuts in[0, count) after whatever went through `c` before, and writes the
// morphemes at `out`, which must hold cut_output_bound(count) bytes. Returns
// the number of bytes written.
//
// Blocks of 64 bytes are cut in the widest way that the processor has;
// every way gives the same bytes as the plain rules, a byte at a time
// (cut_text_plain, in cut_plain.h, with finish_cut for the input's end).
int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out);

// A way of cutting (morphcut/ways.h).
using cut_fn = int (*)(cutter* c, const unsigned char* in, int count, unsigned char* out);

// The name of the way that cuts here, for --version.
const char* cut_way_name();

#endif
