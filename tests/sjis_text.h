// Readable names for the Shift-JIS texts that the tests use, and helpers to
// keep byte strings with zero bytes inside.
#ifndef TESTS_SJIS_TEXT_H
#define TESTS_SJIS_TEXT_H

#include <string>

#include "convert/cp932.h"

namespace sj {

// Each is the Shift-JIS encoding of the text in its comment.
const std::string SEED = "\x90\x6C\x8D\x48\x96\xB3\x94\x5C\x82\xF0\x90\x6C\x8D\x48\x90\x6C\x8A\x69"
                         "\x82\xC9\x8F\xB8\x89\xD8\x82\xB3\x82\xB9\x82\xE6\x82\xA4\x81\x44";  // 人工無能を人工人格に昇華させよう．
const std::string JINKOU_MUNOU = "\x90\x6C\x8D\x48\x96\xB3\x94\x5C";  // 人工無能
const std::string JINKOU_JINKAKU = "\x90\x6C\x8D\x48\x90\x6C\x8A\x69";  // 人工人格
const std::string JINKOU_CHINOU = "\x90\x6C\x8D\x48\x92\x6D\x94\x5C";  // 人工知能
const std::string JINKOU = "\x90\x6C\x8D\x48";  // 人工
const std::string SHOUKA = "\x8F\xB8\x89\xD8";  // 昇華
const std::string SASEYOU = "\x82\xB3\x82\xB9\x82\xE6\x82\xA4";  // させよう
const std::string WO = "\x82\xF0";  // を
const std::string NI = "\x82\xC9";  // に
const std::string DESU = "\x82\xC5\x82\xB7";  // です
const std::string WATASHI = "\x8E\x84";  // 私
const std::string KANJI = "\x8A\xBF\x8E\x9A";  // 漢字
const std::string KANA = "\x83\x4A\x83\x69";  // カナ
const std::string KAN = "\x8A\xBF";  // 漢
const std::string JI = "\x8E\x9A";  // 字
const std::string KANA_HIRAGANA = "\x82\xA9\x82\xC8";  // かな
const std::string AIUEO = "\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49";  // アイウエオ
const std::string KOOHII = "\x83\x52\x81\x5B\x83\x71\x81\x5B";  // コーヒー
const std::string KO = "\x83\x52", HI = "\x83\x71", CHOUON = "\x81\x5B";  // コ ヒ ー
const std::string NIJUUYON = "\x82\x51\x82\x53";  // ２４ (full-width digits)
const std::string JIKAN = "\x8E\x9E\x8A\xD4";  // 時間
const std::string NE = "\x82\xCB";  // ね
const std::string TEN = "\x81\x44";  // ．
const std::string MARU = "\x81\x42";  // 。
const std::string COMMA = "\x81\x43";  // ，
const std::string TOUTEN = "\x81\x41";  // 、
const std::string KAGI = "\x81\x76";  // 」

// The Shift-JIS (code page 932) bytes of a text written in UTF-8, through
// the suite's mapping; a character without a form is left out.
inline std::string sjis(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        unsigned point = more == 0 ? lead : lead & (0x3Fu >> more);
        for (int k = 1; k <= more; k++)
            point = point << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        i += static_cast<std::size_t>(more) + 1;
        unsigned code = cp932_code_of(point);
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        if (code != 0 || point == 0)
            out += static_cast<char>(code & 0xFF);
    }
    return out;
}

// s, `times` times over.
inline std::string repeat(const std::string& s, int times)
{
    std::string out;
    for (int k = 0; k < times; k++)
        out += s;
    return out;
}

const std::string KANJI_24 = repeat(KAN, 24);  // a run of 24 kanji: a line of 48 bytes

// エラー　ファイルmorph.txt, the start of the corpus file's error messages
const std::string FILE_ERROR = "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt";

}  // namespace sj

#endif
