// Lines that look like UTF-8, to tell a user who forgot to convert a text to
// Shift-JIS before the programs take it as such.
//
// A line looks like UTF-8 when it is valid UTF-8 and holds at least two
// three-byte sequences whose first byte is E3 to E9, where UTF-8 puts kana
// and kanji: two Japanese characters. Shift-JIS almost never is valid UTF-8
// with a byte of 0x80 or more: its kanji, kana and marks begin with bytes
// that UTF-8 only has after a first byte, so a Shift-JIS line fails the test
// within a byte or two, and the rest of it is skipped. The rare Shift-JIS
// that happens to be valid UTF-8 holds one such sequence at most: a level-2
// kanji whose bytes begin one (縺, E3 81) with the first byte of what follows
// it (。, 81 42) is the bytes of ぁ and an ASCII B; two in one line, with
// nothing else of 0x80 or above (no hiragana, no level-1 kanji with a
// second byte of 0x80 or more), is what real text almost never holds. A
// UTF-8 line with one Japanese character may pass: its bytes can be real
// Shift-JIS.
#ifndef SCAN_UTF8_LINES_H
#define SCAN_UTF8_LINES_H

#include <cstdint>
#include <cstring>

#include "scan/sjis_blocks.h"

// The Japanese characters that make a valid line UTF-8.
constexpr int CJK_SEQUENCES = 2;

// The bytes that begin a sequence of two to four bytes.
constexpr unsigned char UTF8_LEAD_MIN = 0xC2;
constexpr unsigned char UTF8_LEAD_MAX = 0xF4;

struct utf8_watch {
    long long line = 1;      // the line being read, from 1
    bool begun = false;      // a byte of it has been given
    bool high = false;       // a byte of 0x80 or above
    bool valid = true;       // it is valid UTF-8 so far
    int cjk = 0;             // the sequences in it that begin with E3 to E9, up to CJK_SEQUENCES
    bool in_cjk = false;     // the sequence being read began so
    int need = 0;            // continuation bytes still to come
    unsigned char lo = 0x80; // the range of the next one
    unsigned char hi = 0xBF;
    int line_at = 0;         // where the line being read begins in the bytes last given; -1: before them
    long long found = 0;     // the first line that looks like UTF-8; 0: none yet
    int found_at = -1;       // where it begins in the bytes last given; -1: before them
};

namespace utf8_lines_detail {

inline void next_byte(utf8_watch* w, unsigned char b)
{
    if (w->need > 0) {
        if (b < w->lo || b > w->hi) {
            w->valid = false;
            return;
        }
        w->lo = 0x80;
        w->hi = 0xBF;
        if (--w->need == 0 && w->in_cjk && w->cjk < CJK_SEQUENCES)
            w->cjk++;
        return;
    }
    if (b < 0x80)
        return;
    w->high = true;
    w->in_cjk = b >= 0xE3 && b <= 0xE9;
    w->lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;  // no overlong forms
    w->hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;  // no surrogates, nothing past U+10FFFF
    if (b >= UTF8_LEAD_MIN && b <= 0xDF)
        w->need = 1;
    else if (b >= 0xE0 && b <= 0xEF)
        w->need = 2;
    else if (b >= 0xF0 && b <= UTF8_LEAD_MAX)
        w->need = 3;
    else
        w->valid = false;
}

inline bool line_looks_utf8(const utf8_watch* w)
{
    return w->valid && w->need == 0 && w->cjk == CJK_SEQUENCES;
}

}  // namespace utf8_lines_detail

// Watches bytes[0, count), the next bytes of the text, until a line that
// looks like UTF-8 is found (w->found, and w->found_at where it begins in
// these bytes, -1 when it began before them); then it looks no further.
inline void watch_utf8(utf8_watch* watch, const unsigned char* bytes, int count)
{
    utf8_watch w = *watch;  // kept in registers, not in memory the bytes might alias
    int i = 0;
    w.line_at = w.begun ? -1 : 0;
    while (w.found == 0 && i < count) {
        w.begun = true;
        if (!w.valid) {  // the rest of the line is of no account
            const void* end = std::memchr(bytes + i, '\n', static_cast<std::size_t>(count - i));
            if (end == nullptr)
                break;
            i = static_cast<int>(static_cast<const unsigned char*>(end) - bytes);
        }
        unsigned char b = bytes[i++];
        if (b != '\n') {
            utf8_lines_detail::next_byte(&w, b);
            continue;
        }
        if (utf8_lines_detail::line_looks_utf8(&w)) {
            w.found = w.line;
            w.found_at = w.line_at;
            break;
        }
        const long long next = w.line + 1;
        w = utf8_watch();
        w.line = next;
        w.line_at = i;
    }
    *watch = w;
}

// The line being read, so far: whether it looks like UTF-8 in what it holds
// (a sequence cut off at the end is taken as whole). A line that must not
// be judged any more is passed by with pass_line().
inline bool line_so_far_looks_utf8(const utf8_watch* w)
{
    return w->valid && w->cjk + static_cast<int>(w->need > 0 && w->in_cjk) >= CJK_SEQUENCES;
}

inline void pass_line(utf8_watch* w)
{
    w->valid = false;
}

// Whether the byte, the first of 0x80 or above of a line, leads UTF-8: only
// a line where it does can look like UTF-8.
inline bool leads_utf8(unsigned char b)
{
    return b >= UTF8_LEAD_MIN && b <= UTF8_LEAD_MAX;
}

// The same for every line of a block at once, from its masks (bit k for
// byte k): the first byte of 0x80 or above of each line, where it leads
// UTF-8. That byte is the stop that the chain from the line's end reaches,
// when it is no line end itself; *plain is 1 when the line that runs into
// the block has no such byte yet, and is left so for the next block. No
// branch: how many lines a block starts is anyone's guess.
inline std::uint64_t lines_led_by_utf8(std::uint64_t high, std::uint64_t line_end, std::uint64_t utf8_lead,
                                       std::uint64_t* plain)
{
    return after_kind(high | line_end, line_end, plain) & high & utf8_lead;
}

// The input has ended: a last line with no line end is judged as it is.
inline void end_utf8_watch(utf8_watch* w)
{
    if (w->found == 0 && utf8_lines_detail::line_looks_utf8(w)) {
        w->found = w->line;
        w->found_at = w->line_at;
    }
}

// Whether bytes[0, count), a whole line without its line end, looks like UTF-8.
inline bool line_looks_utf8(const unsigned char* bytes, int count)
{
    utf8_watch w;
    watch_utf8(&w, bytes, count);
    end_utf8_watch(&w);
    return w.found != 0;
}

#endif
