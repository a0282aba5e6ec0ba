// Unicode text into code page 932 a string at a time: each case's whole
// output, and where a conversion stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/utf8_text.h"

namespace {

// One row of the UTF-8 table. unmade_at counts from 1, so 0 is free to mean that the whole text
// was converted; sjis then holds just what was written before the stop.
struct text_case {
    const char* name;
    std::string utf8;
    std::string sjis;    // what is written, whole
    int unmade_at;       // the character it stops at; 0: none
    bool too_long;
};

// Takes ints because values such as 0x8A do not fit a signed char and would be refused as
// narrowing in a braced list of char. Bytes are appended one by one, so a zero byte would be kept
// too.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// The mark rows turn two code points into one two-byte code: U+304B and U+3099 give 82 AA. Where a
// character has no form, or the UTF-8 is malformed, the conversion stops there: "ab", an emoji and
// "c" give "ab" with unmade_at 3, and the "c" is not written.
const text_case UTF8_CASES[] = {
    {"ascii", "abc 123", "abc 123", 0, false},
    {"kanji and kana", "漢字かなカナ", bytes({0x8A, 0xBF, 0x8E, 0x9A, 0x82, 0xA9, 0x82, 0xC8, 0x83, 0x4A, 0x83, 0x69}), 0, false},
    {"half-width katakana", "ｶﾀ", bytes({0xB6, 0xC0}), 0, false},
    {"IBM extension kanji by its NEC code", "髙", bytes({0xEE, 0xE0}), 0, false},
    {"wave dash of the other mappings", "\u301C", bytes({0x81, 0x60}), 0, false},
    {"a combining voiced mark composes", "か\u3099", bytes({0x82, 0xAA}), 0, false},
    {"a combining semi-voiced mark composes", "ハ\u309A", bytes({0x83, 0x70}), 0, false},
    {"a mark after no kana has no form", "a\u3099", "a", 2, false},
    {"a character with no form", "ab\U0001F600c", "ab", 3, false},
    {"an overlong form", bytes({0x41, 0xC0, 0x80}), "A", 2, false},
    {"an overlong three-byte form", bytes({0xE0, 0x81, 0x81}), "", 1, false},
    {"past U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), "", 1, false},
    {"a surrogate in UTF-8", bytes({0xED, 0xA0, 0x80}), "", 1, false},
    {"a sequence cut short", bytes({0x41, 0xE6, 0xBC}), "A", 2, false},
    {"a stray continuation byte", bytes({0x80}), "", 1, false},
};

TEST(ConvertText, Utf8IntoCodePage932)
{
    for (const text_case& c : UTF8_CASES) {
        SCOPED_TRACE(c.name);
        unsigned char out[64] = {};
        const cp932_text t = utf8_to_cp932(reinterpret_cast<const unsigned char*>(c.utf8.data()),
                                           static_cast<int>(c.utf8.size()), out, sizeof out);
        // Built from pointer and length, so the comparison does not end at a zero byte and a
        // length that is too great shows up as extra bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(t.length)), c.sjis);
        EXPECT_EQ(t.unmade_at, c.unmade_at);
        EXPECT_EQ(t.too_long, c.too_long);
    }
}

TEST(ConvertText, TheRoomEndsAtAWholeCharacter)
{
    const std::string text = "a漢字";  // 1 + 2 + 2 bytes
    // Room 0 is tried as well, where nothing may be written; out is larger than the greatest room,
    // so the limit under test is the argument and not the array.
    for (int room = 0; room <= 5; room++) {
        SCOPED_TRACE(room);
        unsigned char out[8] = {};
        const cp932_text t = utf8_to_cp932(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<int>(text.size()), out, room);
        // The character ends lie at 1, 3 and 5 bytes. Room 2 therefore gives 1 and room 4 gives 3:
        // half of a two-byte code is never to be counted as written.
        const int fits = room >= 5 ? 5 : room >= 3 ? 3 : room >= 1 ? 1 : 0;
        EXPECT_EQ(t.length, fits);
        EXPECT_EQ(t.too_long, room < 5);
        // Running out of room is told by too_long alone, apart from a character that has no form.
        EXPECT_EQ(t.unmade_at, 0);
    }
}

TEST(ConvertText, Utf16IntoCodePage932)
{
    struct utf16_case {
        const char* name;
        std::vector<unsigned short> units;
        std::string sjis;
        int unmade_at;
    };
    // A surrogate pair counts as one character with no form, met at 2 after the "A". A high
    // surrogate without its low one stops the conversion at 1, so the 0x0041 after it is not
    // written.
    const utf16_case cases[] = {
        {"kanji", {0x6F22, 0x5B57}, bytes({0x8A, 0xBF, 0x8E, 0x9A}), 0},
        {"composed kana", {0x304B, 0x3099, 0x0041}, bytes({0x82, 0xAA, 0x41}), 0},
        {"a pair of surrogates, no form", {0x0041, 0xD83D, 0xDE00}, "A", 2},
        {"a high surrogate alone", {0xD83D, 0x0041}, "", 1},
        {"a low surrogate alone", {0xDE00}, "", 1},
    };
    for (const utf16_case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char out[16] = {};
        // The size passed is in 16-bit units, not in bytes.
        const cp932_text t = utf16_to_cp932(c.units.data(), static_cast<int>(c.units.size()), out, sizeof out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(t.length)), c.sjis);
        EXPECT_EQ(t.unmade_at, c.unmade_at);
    }
}

}  // namespace

namespace {

TEST(ConvertText, CodePage932IntoUtf8)
{
    // last says that no more input follows. first_replaced counts from 0, unlike unmade_at above,
    // so -1 stands for no replacement.
    struct sjis_case {
        const char* name;
        std::string sjis;
        bool last;
        std::string utf8;
        int consumed, replaced, first_replaced;
    };
    // A lead byte before a line end is replaced alone and the line end survives: 41 88 0A consumes
    // 3 bytes with 1 replacement. The unassigned pair 85 40 is consumed whole for one replacement.
    // A lead byte at the end stays unconsumed while more may come, and is replaced once last is
    // true.
    const sjis_case cases[] = {
        {"kanji, kana and ASCII", bytes({0x8A, 0xBF, 0x82, 0xA9, 0x41, 0x0A}), true, "漢かA\n", 6, 0, -1},
        {"half-width katakana", bytes({0xB6, 0xC0}), true, "ｶﾀ", 2, 0, -1},
        {"an IBM extension kanji", bytes({0xFB, 0xFC}), true, "髙", 2, 0, -1},
        {"a lead byte before a line end", bytes({0x41, 0x88, 0x0A}), true, "A\uFFFD\n", 3, 1, 1},
        {"an unassigned pair is one replacement", bytes({0x85, 0x40, 0x41}), true, "\uFFFDA", 3, 1, 0},
        {"bytes with no form", bytes({0x80, 0xA0, 0xFD, 0xFF}), true, "\uFFFD\uFFFD\uFFFD\uFFFD", 4, 4, 0},
        {"a lead byte at the end waits", bytes({0x41, 0x8A}), false, "A", 1, 0, -1},
        {"a lead byte at the last end", bytes({0x41, 0x8A}), true, "A\uFFFD", 2, 1, 1},
    };
    for (const sjis_case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char out[64] = {};
        // The call passes no room, so out must be large enough beforehand; the longest result here
        // is 12 bytes, four replacement characters of three bytes.
        const utf8_text t = cp932_to_utf8(reinterpret_cast<const unsigned char*>(c.sjis.data()),
                                          static_cast<int>(c.sjis.size()), out, c.last);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(t.length)), c.utf8);
        EXPECT_EQ(t.consumed, c.consumed);
        EXPECT_EQ(t.replaced, c.replaced);
        EXPECT_EQ(t.first_replaced, c.first_replaced);
    }
}

TEST(ConvertText, EveryCodeRoundTripsThroughUtf8)
{
    // Each pair that has a form comes back as itself, or as the one code
    // that the encoding prefers for its character, which decodes alike.
    for (int lead = 0x81; lead <= 0xFC; lead++) {
        for (int trail = 0x40; trail <= 0xFC; trail++) {
            const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            // The lead is checked first, so point_of_pair is asked just about pairs that start
            // with a lead byte; 0 from it means that the pair has no character.
            if (!is_cp932_lead(pair[0]) || point_of_pair(pair[0], pair[1]) == 0)
                continue;
            unsigned char utf8[8] = {};
            const utf8_text u = cp932_to_utf8(pair, 2, utf8, true);
            unsigned char back[8] = {};
            const cp932_text t = utf8_to_cp932(utf8, u.length, back, sizeof back);
            ASSERT_EQ(u.replaced, 0);
            if (t.unmade_at != 0)
                continue;  // the user-defined area, which has no form on the way back
            // An assertion, as the next line reads both bytes of back.
            ASSERT_EQ(t.length, 2) << lead << " " << trail;
            // Code points are compared, not bytes, because one character can have two codes: FB FC
            // decodes to the kanji that is encoded as EE E0 in the tables above.
            EXPECT_EQ(point_of_pair(back[0], back[1]), point_of_pair(pair[0], pair[1])) << lead << " " << trail;
        }
    }
}

}  // namespace

namespace {

// A part at a time, as a reader converts what each read brings, carrying
// what waits: the same bytes, and the same count, wherever the reads end.
TEST(ConvertText, PartsGiveWhatTheWholeGives)
{
    // Mixes what a cut can split: multi-byte characters, kana followed by a combining mark, a
    // sequence cut short, a stray byte, an emoji and an encoded surrogate. It ends in a kana that
    // a mark could still follow, which must be written once the input is known to be over.
    const std::string text = std::string("a漢字かな") + "か\u3099" + "\xE6\xBC" + "ﾊﾟ" + "\xFF" + "ハ" + "\u309A" +
                             "😀é" + "\xED\xA0\x80" + "x" + "カ";
    unsigned char whole[256] = {};
    const cp932_part all = utf8_part_to_cp932(reinterpret_cast<const unsigned char*>(text.data()),
                                              static_cast<int>(text.size()), whole, true);
    ASSERT_EQ(all.consumed, static_cast<int>(text.size()));
    // Both ends are included: cut 0 makes the first part empty, and a cut at the full size leaves
    // the second call nothing but what waited.
    for (std::size_t cut = 0; cut <= text.size(); cut++) {
        SCOPED_TRACE(cut);
        std::string got;
        int replaced = 0;
        unsigned char out[256] = {};
        const std::string first = text.substr(0, cut);
        // With false for the last argument, an unfinished tail may be left unconsumed instead of
        // being replaced.
        const cp932_part a = utf8_part_to_cp932(reinterpret_cast<const unsigned char*>(first.data()),
                                                static_cast<int>(first.size()), out, false);
        got.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(a.length));
        replaced += a.replaced;
        // The unconsumed tail goes in front of the remaining text. With cut 2, the first part is
        // "a" and the first byte of a kanji; if 1 byte is consumed, that lone byte is joined again
        // with its other two.
        const std::string rest = first.substr(static_cast<std::size_t>(a.consumed)) + text.substr(cut);
        // out can be used again, since the first part's bytes are already copied into got.
        const cp932_part b = utf8_part_to_cp932(reinterpret_cast<const unsigned char*>(rest.data()),
                                                static_cast<int>(rest.size()), out, true);
        got.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(b.length));
        replaced += b.replaced;
        EXPECT_EQ(got, std::string(reinterpret_cast<const char*>(whole), static_cast<std::size_t>(all.length)));
        // Counts are summed over both calls, so a bad sequence that the cut divides must not be
        // counted twice.
        EXPECT_EQ(replaced, all.replaced);
        // The subtraction is unsigned: a consumed count beyond the part's size would wrap to a
        // huge value and fail here as well.
        EXPECT_LE(first.size() - static_cast<std::size_t>(a.consumed), 7u);  // what waits fits its room
    }
}

}  // namespace
