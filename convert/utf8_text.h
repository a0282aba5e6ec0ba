// Unicode text and code page 932, a string at a time: what a user typed on
// a UTF-8 command line (or, on Windows, the wide one), made the Shift-JIS
// that the programs keep, and the Shift-JIS that they write made UTF-8
// where a person reads it.
#ifndef CONVERT_UTF8_TEXT_H
#define CONVERT_UTF8_TEXT_H

#include "convert/cp932.h"

// The code point of the UTF-8 sequence at in[0, length), and its length in
// *size; 0 for a sequence that is not well formed (an overlong form, a
// surrogate, past U+10FFFF, cut short), *size then the bytes of its longest
// start that some well-formed sequence has, at least 1, so that one cut
// short counts once.
constexpr unsigned utf8_point(const unsigned char* in, int length, int* size)
{
    *size = 1;
    const unsigned char b = in[0];
    if (b < 0x80)
        return b;
    const int count = b >= 0xF5 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (count == 0)
        return 0;
    // the second byte's range, which rules out overlong forms, surrogates
    // and what lies past U+10FFFF
    const unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    unsigned point = b & (0x7F >> count);
    for (int k = 1; k < count; k++) {
        const bool fits = k < length && (k == 1 ? in[k] >= low && in[k] <= high : (in[k] & 0xC0) == 0x80);
        if (!fits) {
            *size = k;
            return 0;
        }
        point = point << 6 | (in[k] & 0x3F);
    }
    *size = count;
    return point;
}

// The code point of the UTF-16 units at in[0, length), and how many it
// takes in *size; 0 for a surrogate without its other half.
constexpr unsigned utf16_point(const unsigned short* in, int length, int* size)
{
    *size = 1;
    const unsigned u = in[0];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    if (u > 0xDBFF || length < 2 || in[1] < 0xDC00 || in[1] > 0xDFFF)
        return 0;
    *size = 2;
    return 0x10000 + ((u - 0xD800) << 10) + (in[1] - 0xDC00u);
}

// Whether in[0, length) is well-formed UTF-8 throughout.
constexpr bool is_utf8(const unsigned char* in, int length)
{
    for (int at = 0; at < length;) {
        int size = 0;
        if (utf8_point(in + at, length - at, &size) == 0)
            return false;
        at += size;
    }
    return true;
}

// What a conversion into code page 932 made of a text.
struct cp932_text {
    int length = 0;       // the bytes written
    int unmade_at = 0;    // the first character (from 1) that is not well formed or has no form; 0: none
    bool too_long = false;  // it did not fit the room given
};

namespace utf8_text_detail {

// The text of Unit units (UTF-8 bytes or UTF-16 units), read by point_of, as
// code page 932 at out, in at most `room` bytes. A kana and a combining
// voiced mark after it become the one voiced kana. The conversion stops at
// the first character that cannot be made, and where the room ends.
template <class Unit>
constexpr cp932_text to_cp932(const Unit* in, int length, unsigned (*point_of)(const Unit*, int, int*),
                              unsigned char* out, int room)
{
    cp932_text t;
    int character = 0;
    for (int at = 0; at < length;) {
        character++;
        int size = 0;
        unsigned point = point_of(in + at, length - at, &size);
        at += size;
        if (at < length) {
            int mark_size = 0;
            const unsigned voiced = voiced_kana(point, point_of(in + at, length - at, &mark_size));
            if (voiced != 0) {
                point = voiced;
                at += mark_size;
            }
        }
        const unsigned code = point != 0 ? cp932_code_of(point) : 0;
        if (code == 0) {
            t.unmade_at = character;
            return t;
        }
        const int bytes = code > 0xFF ? 2 : 1;
        if (t.length + bytes > room) {
            t.too_long = true;
            return t;
        }
        if (bytes == 2)
            out[t.length++] = static_cast<unsigned char>(code >> 8);
        out[t.length++] = static_cast<unsigned char>(code & 0xFF);
    }
    return t;
}

}  // namespace utf8_text_detail

// The UTF-8 text in[0, length) as code page 932 at out, in at most `room`
// bytes, as to_cp932 above makes it.
constexpr cp932_text utf8_to_cp932(const unsigned char* in, int length, unsigned char* out, int room)
{
    return utf8_text_detail::to_cp932(in, length, utf8_point, out, room);
}

// The same of UTF-16 text, as Windows gives its wide command line.
constexpr cp932_text utf16_to_cp932(const unsigned short* in, int length, unsigned char* out, int room)
{
    return utf8_text_detail::to_cp932(in, length, utf16_point, out, room);
}

// The UTF-8 of a code point, at out (room for 4 bytes); its length.
constexpr int put_utf8(unsigned point, unsigned char* out)
{
    if (point < 0x80) {
        out[0] = static_cast<unsigned char>(point);
        return 1;
    }
    if (point < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | point >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (point & 0x3F));
        return 2;
    }
    if (point < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | point >> 12);
        out[1] = static_cast<unsigned char>(0x80 | ((point >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (point & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | point >> 18);
    out[1] = static_cast<unsigned char>(0x80 | ((point >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((point >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (point & 0x3F));
    return 4;
}

// Whether code page 932 reads the byte as the first of two.
constexpr bool is_cp932_lead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The most UTF-8 bytes that one byte of code page 932 text becomes.
constexpr int UTF8_A_CP932_BYTE = 3;

// What a conversion out of code page 932 made of a text.
struct utf8_text {
    int length = 0;        // the bytes written
    int consumed = 0;      // the bytes read: all but a lead byte at the end that waits for its second
    int replaced = 0;      // the characters that have no Unicode form, each written as U+FFFD
    int first_replaced = -1;  // the offset of the first of them; -1: none
};

// The code page 932 text in[0, length) as UTF-8 at out (room for
// UTF8_A_CP932_BYTE bytes a byte of it). A byte or a pair with no Unicode
// form (a lone lead byte, an unassigned code) becomes U+FFFD and is
// counted; a lead byte at the very end waits for more, unless `last`.
constexpr utf8_text cp932_to_utf8(const unsigned char* in, int length, unsigned char* out, bool last)
{
    utf8_text t;
    int at = 0;
    while (at < length) {
        const unsigned char b = in[at];
        if (b < 0x80) {
            out[t.length++] = b;
            at++;
            continue;
        }
        // A pair of a kanji or a kana, three bytes of UTF-8: made at once.
        if (is_cp932_lead(b) && at + 1 < length) {
            const unsigned point = point_of_pair(b, in[at + 1]);
            if (point != 0) {
                t.length += put_utf8(point, out + t.length);
                at += 2;
                continue;
            }
        }
        int size = 1;
        unsigned point = point_of_byte(b);
        if (is_cp932_lead(b)) {
            if (at + 1 == length && !last)
                break;
            const bool trail = at + 1 < length && in[at + 1] >= 0x40 && in[at + 1] <= 0xFC && in[at + 1] != 0x7F;
            point = trail ? point_of_pair(b, in[at + 1]) : 0;
            size = trail ? 2 : 1;  // a lead byte before no second byte stands alone; the next is read anew
        }
        if (point == 0) {
            point = NO_CHARACTER;
            if (t.replaced++ == 0)
                t.first_replaced = at;
        }
        t.length += put_utf8(point, out + t.length);
        at += size;
    }
    t.consumed = at;
    return t;
}

// What a streaming conversion into code page 932 made of one part of a text.
struct cp932_part {
    int length = 0;         // the bytes written
    int consumed = 0;       // the bytes read; the rest waits for the next part
    int replaced = 0;       // the characters written as 〓: not well formed, or with no form
    int first_replaced = -1;  // the offset of the first of them in the part; -1: none
    int ill_formed_at = -1;   // where a sequence that is no UTF-8 stopped the part, when asked; -1: none
};

// Each UTF-8 byte becomes at most this many bytes of code page 932 (a byte
// that is no UTF-8 becomes 〓).
constexpr int CP932_A_UTF8_BYTE = 2;

// The code page 932 code of the character at `at` written (a single byte
// or a pair), or 〓 where it has none (code 0), counted.
constexpr void put_code(unsigned code, int at, unsigned char* out, cp932_part* t)
{
    if (code == 0) {
        if (t->replaced++ == 0)
            t->first_replaced = at;
        code = SJIS_NO_FORM;
    }
    out[t->length] = static_cast<unsigned char>(code >> 8);
    t->length += code > 0xFF ? 1 : 0;
    out[t->length++] = static_cast<unsigned char>(code & 0xFF);
}

// The UTF-8 part in[0, length) as code page 932 at out (room for
// CP932_A_UTF8_BYTE bytes a byte of it), every character that cannot be
// made written as 〓 and counted, never dropped. Unless `last`, a sequence
// cut short at the part's end, and a kana there (a combining voiced mark
// may follow it), wait for the next part. Where asked, a sequence that is no
// UTF-8 stops the part instead, before it.
constexpr cp932_part utf8_part_to_cp932(const unsigned char* in, int length, unsigned char* out, bool last,
                                        bool stop_at_ill_formed = false)
{
    cp932_part t;
    int at = 0;
    while (at < length) {
        const unsigned char b = in[at];
        if (b < 0x80) {  // ASCII, as it is
            out[t.length++] = b;
            at++;
            continue;
        }
        // Three bytes whose lead needs no check of the second byte's range,
        // as kana and kanji are: made at once. A kana waits for the bytes
        // of a voiced mark after it (U+3099, U+309A: E3 82 99, E3 82 9A).
        if (b >= 0xE1 && b <= 0xEF && b != 0xED && at + 2 < length && (in[at + 1] & 0xC0) == 0x80 &&
            (in[at + 2] & 0xC0) == 0x80) {
            unsigned point = (b & 0x0Fu) << 12 | (in[at + 1] & 0x3Fu) << 6 | (in[at + 2] & 0x3Fu);
            int next = at + 3;
            const bool kana = point - 0x3040u < 0xC0u;
            if (next + 3 <= length) {
                // the look for a voiced mark, without a branch on whether
                // this is a kana, which text changes at every few characters
                const bool marked = kana & (in[next] == 0xE3) & (in[next + 1] == 0x82) &
                                    (static_cast<unsigned>(in[next + 2] - 0x99) < 2u);
                if (marked) {
                    const unsigned voiced = voiced_kana(point, 0x3080u + (in[next + 2] & 0x3Fu));
                    if (voiced != 0) {
                        point = voiced;
                        next += 3;
                    }
                }
            } else if (kana && !last) {
                break;  // a voiced mark may follow in the next part
            }
            put_code(cp932_tables::FROM_UNICODE[point], at, out, &t);
            at = next;
            continue;
        }
        int size = 0;
        unsigned point = utf8_point(in + at, length - at, &size);
        if (!last && point == 0 && at + size == length)
            break;  // a start cut short here: the rest comes with the next part
        if (point == 0 && stop_at_ill_formed) {
            t.ill_formed_at = at;
            break;
        }
        int next = at + size;
        if (point >= 0x3040 && point <= 0x30FF) {
            if (!last && next == length)
                break;  // a voiced mark may follow in the next part
            if (next < length) {
                int mark_size = 0;
                const unsigned voiced = voiced_kana(point, utf8_point(in + next, length - next, &mark_size));
                if (voiced != 0) {
                    point = voiced;
                    next += mark_size;
                }
            }
        }
        put_code(point != 0 ? cp932_code_of(point) : 0, at, out, &t);
        at = next;
    }
    t.consumed = at;
    return t;
}

#endif
