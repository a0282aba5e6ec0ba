// What earlier versions of the programs could leave in a corpus, found: a
// line that holds a lead byte without its second byte, or a zero byte, or
// that looks like UTF-8 (text that went in without being converted). A
// line is read as chattora reads it: LF or CR LF ends it.
#ifndef MORPHCUT_CORPUS_CHECK_H
#define MORPHCUT_CORPUS_CHECK_H

#include "scan/sjis_scan.h"
#include "scan/utf8_lines.h"

// What a line holds, a bit each.
enum line_fault { FAULT_LONE_LEAD = 1, FAULT_ZERO_BYTE = 2, FAULT_UTF8 = 4 };

// Where the check of a corpus stands.
struct line_check {
    long long line = 1;         // the line being read, from 1
    bool zero = false;          // it holds a zero byte
    bool lead_pending = false;  // its last byte is a lead byte that waits for its second
    bool cr = false;            // its last byte is a CR, which a LF after it makes a line end
    utf8_watch watch;           // of this line alone
    int faults = 0;             // of the lines found so far, all together
};

namespace corpus_check_detail {

// The line has ended: its faults, for found(line, faults, context).
template <class Found>
void end_line(line_check* c, Found found)
{
    end_utf8_watch(&c->watch);
    // read as Shift-JIS, a line of UTF-8 may seem to hold the rest
    int faults = c->watch.found != 0 ? FAULT_UTF8
                                     : (c->lead_pending ? FAULT_LONE_LEAD : 0) | (c->zero ? FAULT_ZERO_BYTE : 0);
    if (faults != 0)
        found(c->line, faults);
    c->faults |= faults;
    *c = line_check{c->line + 1, false, false, false, utf8_watch(), c->faults};
}

// One byte of a line, the Shift-JIS reading as the programs read it: a
// lead byte takes the byte after it, whatever it is.
inline void next_byte(line_check* c, unsigned char b)
{
    if (b == 0)
        c->zero = true;
    if (c->lead_pending)
        c->lead_pending = false;
    else if (is_lead_byte(b))
        c->lead_pending = true;
    watch_utf8(&c->watch, &b, 1);
}

}  // namespace corpus_check_detail

// Checks bytes[0, count), the next bytes of the corpus; for each line that
// ends in them with a fault, found(line, faults).
template <class Found>
void check_lines(line_check* c, const unsigned char* bytes, int count, Found found)
{
    using namespace corpus_check_detail;
    for (int k = 0; k < count; k++) {
        const unsigned char b = bytes[k];
        if (c->cr) {
            c->cr = false;
            if (b == '\n') {
                end_line(c, found);
                continue;
            }
            next_byte(c, '\r');  // the CR was data
        }
        if (b == '\n')
            end_line(c, found);
        else if (b == '\r')
            c->cr = true;
        else
            next_byte(c, b);
    }
}

// The corpus has ended: a last line without a line end is checked as it is.
template <class Found>
void finish_check(line_check* c, Found found)
{
    if (c->cr)
        corpus_check_detail::next_byte(c, '\r');
    if (c->watch.begun || c->zero || c->lead_pending)
        corpus_check_detail::end_line(c, found);
}

#endif
