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
    utf8_watch w = UTF8_WATCH_START;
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
        {"kanji and kana in UTF-8", "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA7\xE3\x81\x99", true},  // 漢字です
        {"the same in Shift-JIS", KANJI + DESU, false},
        {"ASCII", "plain text, 2026", false},
        {"UTF-8 of no kana or kanji", "caf\xC3\xA9 \xE2\x80\x93 na\xC3\xAFve", false},  // café – naïve
        {"half-width katakana in Shift-JIS, valid UTF-8", "\xCA\xB2", false},               // ﾊｲ
        {"a rare kanji pair in Shift-JIS, valid UTF-8", "\xE0\xA0\x89\x40", false},
        {"kana in UTF-8 with one byte of Shift-JIS", "\xE3\x81\x82\x82\xA0", false},
        {"a sequence cut short", "\xE3\x81\x82\xE3\x81", false},
        {"an overlong form", "\xE3\x81\x82\xE0\x80\x80", false},
        {"a surrogate", "\xE3\x81\x82\xED\xA0\x80", false},
        {"kana in UTF-8 after CR LF text", "abc\r", false},
        {"kana in UTF-8, CR LF line end", "\xE3\x81\x82\r", true},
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
    const std::string utf8 = "\xE3\x81\x82\n";  // あ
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

TEST(Utf8Lines, ALineSoFar)
{
    utf8_watch w = UTF8_WATCH_START;
    const std::string part = "\xE6\xBC\xA2\xE5\xAD";  // 漢 and half of 字
    watch_utf8(&w, reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size()));
    EXPECT_TRUE(line_so_far_looks_utf8(&w));
    EXPECT_EQ(w.found, 0);
    utf8_watch s = UTF8_WATCH_START;
    watch_utf8(&s, reinterpret_cast<const unsigned char*>(KANJI.data()), static_cast<int>(KANJI.size()));
    EXPECT_FALSE(line_so_far_looks_utf8(&s));
}

}  // namespace
