// Lines that look like UTF-8, to tell a user who forgot to convert a text to
// Shift-JIS before the programs take it as such.
//
// Most Shift-JIS text is no valid UTF-8 at all: its kana and most kanji
// begin with bytes that UTF-8 has only after a first byte. But some is, and
// some UTF-8 text is valid Shift-JIS too (図, e5 9b b3, is a level-2 kanji
// and a half-width katakana). A line valid both ways is judged by which
// reading gives the likelier Japanese: each character of each reading costs
// what its kind costs in Japanese text (kana and the common kanji little;
// the rare kanji, symbols, half-width katakana, the code page's extensions
// more; a half-width katakana alone, a character that code page 932 has no
// form for, or bytes that stand for none, much more), and the line looks
// like UTF-8 when the UTF-8 reading holds a Japanese character (a kana, a
// kanji, a Japanese mark or a half-width katakana) and costs less than the
// Shift-JIS reading by a margin. The margin makes Shift-JIS win the lines
// that could be either: a Shift-JIS line refused stops the user, where a
// UTF-8 line let through is a line of nonsense.
//
// Measured (the bench preset's utf8-rule target): no Shift-JIS line of
// Debian's Japanese man pages and message catalogs is taken for UTF-8;
// over 99% of the strings of two or three kana or kanji of code page 932
// whose bytes are valid UTF-8 are taken for Shift-JIS; over 99% of those
// texts' UTF-8 lines that hold a Japanese character are taken for UTF-8.
#ifndef SCAN_UTF8_LINES_H
#define SCAN_UTF8_LINES_H

#include <cstdint>
#include <cstring>

#include "convert/cp932.h"
#include "scan/sjis_blocks.h"

// The bytes that begin a sequence of two to four bytes.
constexpr unsigned char UTF8_LEAD_MIN = 0xC2;
constexpr unsigned char UTF8_LEAD_MAX = 0xF4;

// What a character of each kind costs in Japanese text, in tenths of the
// natural logarithm of its odds: its kind's share of the characters of a
// text, spread over the kind's characters.
enum japanese_kind {
    JA_ASCII,        // printable ASCII, tab, CR
    JA_HIRAGANA,
    JA_KATAKANA,
    JA_MARK,         // the marks of Japanese text: 、。・「」（）…々ー...
    JA_KANJI_1,      // level 1 of JIS X 0208: the common kanji
    JA_LETTER,       // full-width digits and Latin letters
    JA_SYMBOL,       // the code page's other symbols
    JA_KANJI_2,      // level 2: rare kanji
    JA_EXTENSION,    // the NEC and IBM extension kanji
    JA_FOREIGN,      // Greek and Cyrillic
    JA_HALF_WIDTH,   // half-width katakana
    JA_LATIN,        // Latin letters with marks, which code page 932 has no form for
    JA_CONTROL,
    JA_OTHER_KANJI,  // kanji that code page 932 has no form for
    JA_OTHER,        // any other character without a form
    JA_NO_CHARACTER, // bytes that stand for no character
    JA_KINDS
};

constexpr int JA_COST[JA_KINDS] = {58, 59, 70, 66, 95, 87, 107, 134, 145, 123, 104, 130, 200, 210, 240, 300};
constexpr int HALF_WIDTH_ALONE_COST = 30;  // one with no half-width katakana either side
constexpr int UTF8_MARGIN = 120;           // the UTF-8 reading must cost this much less

// The kind of the code page 932 code lead << 8 | trail, a character.
constexpr japanese_kind kind_of_pair(unsigned code)
{
    const unsigned lead = code >> 8, trail = code & 0xFF;
    if (point_of_pair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)) == 0)
        return JA_NO_CHARACTER;
    if (lead == 0x81)
        return (trail >= 0x41 && trail <= 0x49) || (trail >= 0x58 && trail <= 0x5B) || (trail >= 0x63 && trail <= 0x7A)
                   ? JA_MARK
                   : JA_SYMBOL;
    if (lead == 0x82)
        return code >= 0x829F ? JA_HIRAGANA : JA_LETTER;
    if (lead == 0x83)
        return code <= 0x8396 ? JA_KATAKANA : JA_FOREIGN;
    if (lead == 0x84)
        return code <= 0x8491 ? JA_FOREIGN : JA_SYMBOL;
    if (lead == 0x87)
        return JA_SYMBOL;
    if (code >= 0x889F && code <= 0x9872)
        return JA_KANJI_1;
    if (code >= 0x989F && code <= 0xEAA4)
        return JA_KANJI_2;
    return JA_EXTENSION;
}

// The kind of a code point, read from UTF-8.
constexpr japanese_kind kind_of_point(unsigned point)
{
    if (point < 0x80)
        return point >= 0x20 || point == '\t' || point == '\r' ? JA_ASCII : JA_CONTROL;
    if (point < 0xA0)
        return JA_NO_CHARACTER;  // C1 controls
    const unsigned code = cp932_code_of(point);
    if (code > 0xFF)
        return kind_of_pair(code);
    if (code != 0)
        return JA_HALF_WIDTH;
    if ((point >= 0x3400 && point <= 0x9FFF) || (point >= 0xF900 && point <= 0xFAFF) || point >= 0x20000)
        return JA_OTHER_KANJI;
    return point <= 0x24F ? JA_LATIN : JA_OTHER;
}

// Whether a code point, read from UTF-8, is Japanese: a kana or a mark of
// the CJK block, a kanji of the code page, a half-width katakana.
constexpr bool is_japanese_point(unsigned point, japanese_kind kind)
{
    return (point >= 0x3000 && point <= 0x30FF) || (point >= 0xFF61 && point <= 0xFF9F) || kind == JA_KANJI_1 ||
           kind == JA_KANJI_2 || kind == JA_EXTENSION;
}

// One reading of a line: its cost so far, and the half-width katakana
// just read, which cost more when they stand alone.
struct line_reading {
    long long cost = 0;
    int half_widths = 0;  // in a row, just before
};

struct utf8_watch {
    long long line = 1;       // the line being read, from 1
    bool begun = false;       // a byte of it has been given
    bool high = false;        // a byte of 0x80 or above
    bool valid = true;        // it is valid UTF-8 so far
    bool japanese = false;    // its UTF-8 reading holds a Japanese character
    line_reading as_utf8;
    line_reading as_sjis;
    int need = 0;             // continuation bytes still to come
    unsigned char lo = 0x80;  // the range of the next one
    unsigned char hi = 0xBF;
    unsigned point = 0;       // the code point read so far
    bool lead_pending = false;  // of the Shift-JIS reading: a lead byte waits for its second
    unsigned char lead = 0;
    int line_at = 0;          // where the line being read begins in the bytes last given; -1: before them
    long long found = 0;      // the first line that looks like UTF-8; 0: none yet
    int found_at = -1;        // where it begins in the bytes last given; -1: before them
};

namespace utf8_lines_detail {

inline void read_kind(line_reading* r, japanese_kind kind)
{
    r->cost += JA_COST[kind];
    if (kind == JA_HALF_WIDTH) {
        r->half_widths++;
        return;
    }
    if (r->half_widths == 1)
        r->cost += HALF_WIDTH_ALONE_COST;
    r->half_widths = 0;
}

inline void end_reading(line_reading* r)
{
    if (r->half_widths == 1)
        r->cost += HALF_WIDTH_ALONE_COST;
    r->half_widths = 0;
}

// The Shift-JIS reading, as the programs read it: a lead byte takes the
// byte after it, whatever it is.
inline void sjis_byte(utf8_watch* w, unsigned char b)
{
    if (w->lead_pending) {
        w->lead_pending = false;
        read_kind(&w->as_sjis, kind_of_pair(static_cast<unsigned>(w->lead) << 8 | b));
    } else if (is_lead_byte(b)) {
        w->lead_pending = true;
        w->lead = b;
    } else if (b < 0x80) {
        read_kind(&w->as_sjis, b >= 0x20 || b == '\t' || b == '\r' ? JA_ASCII : JA_CONTROL);
    } else {
        read_kind(&w->as_sjis, point_of_byte(b) != 0 ? JA_HALF_WIDTH : JA_NO_CHARACTER);
    }
}

inline void utf8_point(utf8_watch* w, unsigned point)
{
    japanese_kind kind = kind_of_point(point);
    w->japanese = w->japanese || is_japanese_point(point, kind);
    read_kind(&w->as_utf8, kind);
}

inline void utf8_byte(utf8_watch* w, unsigned char b)
{
    if (w->need > 0) {
        if (b < w->lo || b > w->hi) {
            w->valid = false;
            return;
        }
        w->lo = 0x80;
        w->hi = 0xBF;
        w->point = w->point << 6 | (b & 0x3Fu);
        if (--w->need == 0)
            utf8_point(w, w->point);
        return;
    }
    if (b < 0x80) {
        utf8_point(w, b);
        return;
    }
    w->high = true;
    w->lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;  // no overlong forms
    w->hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;  // no surrogates, nothing past U+10FFFF
    if (b >= UTF8_LEAD_MIN && b <= 0xDF) {
        w->need = 1;
        w->point = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        w->need = 2;
        w->point = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= UTF8_LEAD_MAX) {
        w->need = 3;
        w->point = b & 0x07u;
    } else {
        w->valid = false;
    }
}

inline void next_byte(utf8_watch* w, unsigned char b)
{
    utf8_byte(w, b);
    if (w->valid)
        sjis_byte(w, b);
}

// Whether what has been read of the line looks like UTF-8.
inline bool reads_as_utf8(const utf8_watch* w)
{
    return w->valid && w->high && w->japanese && w->as_sjis.cost - w->as_utf8.cost > UTF8_MARGIN;
}

// The line as a whole: both readings end; one that ends inside a character
// is not that character.
inline bool line_looks_utf8(utf8_watch* w)
{
    if (w->need > 0)
        w->valid = false;
    if (w->lead_pending) {
        w->lead_pending = false;
        read_kind(&w->as_sjis, JA_NO_CHARACTER);
    }
    end_reading(&w->as_utf8);
    end_reading(&w->as_sjis);
    return reads_as_utf8(w);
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
// (a character cut off at the end is left out of both readings). A line
// that must not be judged any more is passed by with pass_line().
inline bool line_so_far_looks_utf8(const utf8_watch* w)
{
    utf8_watch so_far = *w;
    so_far.need = 0;
    so_far.lead_pending = false;
    utf8_lines_detail::end_reading(&so_far.as_utf8);
    utf8_lines_detail::end_reading(&so_far.as_sjis);
    return utf8_lines_detail::reads_as_utf8(&so_far);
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
