// What every way of cutting shares: the splitter's rules a byte at a time,
// which every way must equal and which each uses for what its blocks leave.
#ifndef MORPHCUT_CUT_PLAIN_H
#define MORPHCUT_CUT_PLAIN_H

#include "morphcut/cut.h"
#include "scan/utf8_lines.h"

// One pair of a line, and a line's end.
inline unsigned char* cut_pair(cutter* c, unsigned char a, unsigned char b, unsigned char* out)
{
    return cut_pair(&c->line, a, b, out);
}

inline unsigned char* end_line(cutter* c, unsigned char* out)
{
    return end_text(&c->line, out);
}

// in[from, count) a byte at a time; a lead byte at the very end is left
// pending for the next piece. Stops before a marked line's byte when the
// cutter asks it to.
inline unsigned char* cut_tail(cutter* c, const unsigned char* in, int from, int count, unsigned char* out)
{
    for (int i = from; i < count; i++) {
        unsigned char b = in[i];
        if (b == '\n') {
            c->lines++;
            c->line_plain = 1;
        } else if (b >= 0x80 && c->line_plain) {
            if (c->stop_at_marked && leads_utf8(b)) {
                c->stopped_at = i;
                return out;
            }
            c->marked |= static_cast<unsigned>(leads_utf8(b));
            c->line_plain = 0;
        }
        if (c->lead_pending) {
            c->lead_pending = false;
            out = cut_pair(c, c->lead, b == '\n' ? 0 : b, out);
            if (b != '\n')
                continue;
        }
        if (b == '\n') {
            out = end_line(c, out);
        } else if (is_lead_byte(b)) {
            c->lead_pending = true;
            c->lead = b;
        }
    }
    return out;
}

// Cuts in[0, count) by the plain rules alone, a byte at a time.
inline int cut_text_plain(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    c->stopped_at = -1;
    return static_cast<int>(cut_tail(c, in, 0, count, out) - out);
}

// The input has ended: a lead byte still pending pairs with the zero, and
// the last line is closed. Writes at most CUT_FINISH_MAX bytes at `out`;
// returns how many.
inline int finish_cut(cutter* c, unsigned char* out)
{
    unsigned char* o = out;
    if (c->lead_pending) {
        c->lead_pending = false;
        o = cut_pair(c, c->lead, 0, o);
    }
    return static_cast<int>(end_line(c, o) - out);
}


#endif
