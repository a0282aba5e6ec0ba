// The rule that tells a line of UTF-8 from one of Shift-JIS.
#include <gtest/gtest.h>

#include <string>

#include "scan/utf8_lines.h"
#include "tests/sjis_text.h"

namespace {

using namespace sj;

// The first line that looks like UTF-8 when the text comes in pieces of
// `piece` bytes, and where it begins in the piece that holds its end.
utf8_watch watch(const std::string& text, std::size_t piece)
{
    utf8_watch w;
    for (std::size_t at = 0; at < text.size() && w.found == 0; at += piece) {
        std::string part = text.substr(at, piece);
        watch_utf8(&w, reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size()));
    }
    end_utf8_watch(&w);
    return w;
}

TEST(Utf8Lines, WhichLinesLookLikeUtf8)
{
    const struct {
        const char* name;
        std::string line;
        bool looks;
    } cases[] = {
        {"kanji and kana in UTF-8", "漢字です", true},
        {"the same in Shift-JIS", sjis("漢字です"), false},
        {"ASCII", "plain text, 2026", false},
        {"UTF-8 of no Japanese character", "café – naïve", false},
        {"English in UTF-8 quotes", "“hello”", false},
        {"half-width katakana and a kanji in UTF-8", "ﾃﾞｰﾀ型", true},
        {"a kanji among ASCII in UTF-8", "%s: %d 行:", true},
        {"one kanji in UTF-8, which is a kanji and a half-width katakana in Shift-JIS", "図", true},
        {"one hiragana in UTF-8", "あ", true},
        {"kanji whose UTF-8 begins with E9", "\xE9\x95\xB7\xE9\x95\xB7", true},  // 長長
        {"half-width katakana in Shift-JIS, valid UTF-8", "\xCA\xB2", false},  // ﾊｲ
        // Shift-JIS that is valid UTF-8 too: the hiragana ゅゆょよらりる have
        // second bytes E3 to E9, and some kanji pairs read as kanji
        {"a level-2 kanji and hiragana in Shift-JIS", sjis("辷らす"), false},
        {"kanji, a comma, kanji in Shift-JIS", sjis("莉子,莉絵"), false},
        {"kanji, a blank, kanji in Shift-JIS", sjis("閾値 閾値"), false},
        {"rare kanji pairs in Shift-JIS", sjis("羚羊 茫洋"), false},
        {"a rare kanji pair in Shift-JIS", "\xE0\xA0\x89\x40", false},
        {"kana in UTF-8 with one byte of Shift-JIS", "あい\x82\xA0", false},
        {"a sequence cut short", "あい\xE3\x81", false},
        {"an overlong form", "あい\xE0\x80\x80", false},
        {"a surrogate", "あい\xED\xA0\x80", false},
        {"CR LF text", "abc\r", false},
        {"kana in UTF-8, CR LF line end", "あい\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t piece : {1u, 2u, 1000u}) {
            EXPECT_EQ(watch(c.line + "\n", piece).found, c.looks ? 1 : 0) << "pieces of " << piece;
            EXPECT_EQ(watch(c.line, piece).found, c.looks ? 1 : 0) << "no line end, pieces of " << piece;
        }
    }
}

TEST(Utf8Lines, TheFirstSuchLineAndWhereItBegins)
{
    const std::string utf8 = "\xE3\x81\x82\xE3\x81\x84\n";  // あい
    const std::string text = KANJI + "\n" + "abc\n" + KANA + "\n" + utf8 + utf8;
    utf8_watch whole = watch(text, 1000);
    EXPECT_EQ(whole.found, 4);
    EXPECT_EQ(whole.found_at, static_cast<int>(text.find(utf8)));
    // in pieces of 3 bytes the line begins in an earlier piece
    EXPECT_EQ(watch(text, 3).found, 4);
    EXPECT_EQ(watch(text, 3).found_at, -1);
    utf8_watch first = watch(utf8, 1000);
    EXPECT_EQ(first.found_at, 0);
}

// Every level-1 and level-2 kanji, and every pair that Shift-JIS could read
// as one, followed by a mark, a katakana, a full-width letter or digit, each
// such line valid UTF-8 for many of them: none looks like UTF-8.
TEST(Utf8Lines, NoKanjiBeforeAnotherCharacterIsTakenForUtf8)
{
    const std::string after[] = {TOUTEN, MARU, "\x83\x41", "\x83\x93", "\x83\x94", CHOUON,
                                 "\x82\x60", "\x82\x9A", "\x82\x4F", "\x82\x58"};  // ア ン ヴ Ａ ｚ ０ ９
    int valid_utf8 = 0;
    for (int a = 0x88; a <= 0xEA; a++) {
        if (a > 0x9F && a < 0xE0)
            continue;
        for (int b = 0x40; b <= 0xFC; b++) {
            if (b == 0x7F)
                continue;
            for (const std::string& x : after) {
                const std::string line = std::string(1, static_cast<char>(a)) + static_cast<char>(b) + x;
                utf8_watch w;
                watch_utf8(&w, reinterpret_cast<const unsigned char*>(line.data()), static_cast<int>(line.size()));
                valid_utf8 += w.valid && w.need == 0;
                end_utf8_watch(&w);
                ASSERT_EQ(w.found, 0) << std::hex << a << " " << b << " " << static_cast<int>(x[0] & 0xFF) << " "
                                      << static_cast<int>(x[1] & 0xFF);
            }
        }
    }
    EXPECT_GT(valid_utf8, 1000);  // the rule, not the validity, keeps them out
}

TEST(Utf8Lines, ALineSoFar)
{
    utf8_watch w;
    const std::string part = "漢字\xE5\xAD";  // and half of a third, left out
    watch_utf8(&w, reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size()));
    EXPECT_TRUE(line_so_far_looks_utf8(&w));
    EXPECT_EQ(w.found, 0);
    utf8_watch s;
    watch_utf8(&s, reinterpret_cast<const unsigned char*>(KANJI.data()), static_cast<int>(KANJI.size()));
    EXPECT_FALSE(line_so_far_looks_utf8(&s));
}

}  // namespace
