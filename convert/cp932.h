// Code page 932 and Unicode, a character at a time: the one mapping of the
// suite (convert/cp932_tables.h, made from a published copy of it), which
// the messages are made with when the programs are built, and which the
// programs convert the user's text with at their edges.
#ifndef CONVERT_CP932_H
#define CONVERT_CP932_H

#include "convert/cp932_tables.h"

// 〓, the customary mark for a character that has no form in code page 932.
constexpr unsigned SJIS_NO_FORM = 0x81AC;
// U+FFFD, for bytes of code page 932 text that stand for no character.
constexpr unsigned NO_CHARACTER = 0xFFFD;

// The code of a code point in code page 932: lead << 8 | trail, a single
// byte (ASCII, or 0xA1-0xDF), or 0 where it has none (SJIS_NO_FORM then
// stands for it). Only code points below 0x10000 have one.
constexpr unsigned cp932_code_of(unsigned point)
{
    if (point < 0x80)
        return point;
    return point < 0x10000 ? cp932_tables::FROM_UNICODE[point] : 0;
}

// The code point of the pair lead, trail; 0 where it stands for none.
constexpr unsigned point_of_pair(unsigned char lead, unsigned char trail)
{
    using namespace cp932_tables;
    if (lead < FIRST_LEAD || lead > LAST_LEAD || trail < FIRST_TRAIL || trail > LAST_TRAIL)
        return 0;
    return FROM_PAIR[(lead - FIRST_LEAD) * TRAILS + (trail - FIRST_TRAIL)];
}

// The code point of a single byte of 0x80 or above; 0 where it stands for
// none (a lead byte alone, 0xA0, 0xFD-0xFF).
constexpr unsigned point_of_byte(unsigned char b)
{
    return b < 0x80 ? b : cp932_tables::FROM_BYTE[b - 0x80];
}

// What a kana becomes with a combining voiced mark (U+3099, or U+309A for
// the semi-voiced one) after it; 0 where the two stay apart.
constexpr unsigned voiced_kana(unsigned kana, unsigned mark)
{
    if (kana < 0x3040 || kana > 0x30FF || (mark != 0x3099 && mark != 0x309A))
        return 0;
    return cp932_tables::VOICED[2 * (kana - 0x3040) + (mark - 0x3099)];
}

#endif
