// The cut of Shift-JIS text into chattora's morphemes, a pair at a time:
// the one rule by which chattora cuts what it says and morphcut cuts users'
// text. A line end goes before each pair whose class differs from that of
// the pair before it in the text, and before and after each mark (whose
// follower then starts the next morpheme without one); a text that has
// given a pair and ends in no mark is closed with one.
#ifndef MORPHEMES_MORPHEME_CUT_H
#define MORPHEMES_MORPHEME_CUT_H

#include <cstring>

#include "corpus/corpus_file.h"
#include "scan/sjis_scan.h"

// Where the cut of a text stands.
struct morpheme_cut {
    unsigned last_class = CLASS_OTHER;  // of the text's last pair
    unsigned line_open = 0;             // 1: the text has given a pair
    unsigned after_mark = 0;            // 1: that pair was a mark
};

// A line end written, and kept when `yes` is 1: no branch on the text,
// whose class changes no guess would foresee. CORPUS_LINE_END_SIZE bytes
// are written either way.
inline unsigned char* put_line_end_if(unsigned char* out, unsigned yes)
{
    std::memcpy(out, CORPUS_LINE_END, CORPUS_LINE_END_SIZE);
    return out + yes * CORPUS_LINE_END_SIZE;
}

// One pair of the text, with the line ends before and after it. Writes at
// most 2 + 2 * CORPUS_LINE_END_SIZE bytes.
inline unsigned char* cut_pair(morpheme_cut* m, unsigned char a, unsigned char b, unsigned char* out)
{
    unsigned cls = classify_pair(a, b);
    unsigned mark = is_mark_pair(a, b) ? 1u : 0u;
    out = put_line_end_if(out, mark | (m->line_open & (m->after_mark ^ 1u) & (cls != m->last_class)));
    out[0] = a;
    out[1] = b;
    out = put_line_end_if(out + 2, mark);
    m->last_class = cls;
    m->after_mark = mark;
    m->line_open = 1;
    return out;
}

// The text's end: its last morpheme closed, unless a mark closed it, and
// the cut ready for the next text.
inline unsigned char* end_text(morpheme_cut* m, unsigned char* out)
{
    out = put_line_end_if(out, m->line_open & (m->after_mark ^ 1u));
    m->line_open = 0;
    m->after_mark = 0;
    return out;
}

#endif
