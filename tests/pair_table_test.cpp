#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chattora.h"
#include "sjis_text.h"
#include "work_dir.h"

namespace {

using namespace sj;
using pairs = std::vector<std::pair<std::string, std::string>>;

std::string slot_string(const unsigned char* slot)
{
    return std::string(reinterpret_cast<const char*>(slot), static_cast<std::size_t>(bounded_length(slot, WORD_SIZE)));
}

// A slot is filled to its end: the word, then NUL only.
bool filled_to_end(const unsigned char* slot)
{
    for (int k = bounded_length(slot, WORD_SIZE); k < WORD_SIZE; k++) {
        if (slot[k] != 0)
            return false;
    }
    return true;
}

class Load : public WorkDir {
protected:
    pairs load(const std::string& content)
    {
        write_file("morph.txt", content);
        testing::internal::CaptureStderr();
        int count = load_pair_table(table_.data());
        warning_ = testing::internal::GetCapturedStderr();
        pairs result;
        for (int e = 0; e < count; e++) {
            EXPECT_TRUE(filled_to_end(table_[e].prev) && filled_to_end(table_[e].next)) << e;
            result.emplace_back(slot_string(table_[e].prev), slot_string(table_[e].next));
        }
        return result;
    }

    std::vector<word_pair> table_ = std::vector<word_pair>(MAX_PAIRS);
    std::string warning_;
};

struct load_case {
    const char* name;
    std::string content;
    pairs expected;
};

// Test names show the case name, not a dump of its bytes.
void PrintTo(const load_case& c, std::ostream* os)
{
    *os << c.name;
}

class LoadCases : public Load, public testing::WithParamInterface<load_case> {};

TEST_P(LoadCases, StoresEveryTwoAdjacentWords)
{
    EXPECT_EQ(load(GetParam().content), GetParam().expected);
    EXPECT_EQ(warning_, "");
}

const std::string BYTES_47(47, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCases,
    testing::Values(
        load_case{"Empty", "", {}},
        load_case{"OneLine", JINKOU_MUNOU + "\n", {}},
        load_case{"OneLineWithoutLineEnd", JINKOU_MUNOU, {}},
        load_case{"ThreeLines", JINKOU_MUNOU + "\n" + WO + "\n" + JINKOU_JINKAKU + "\n",
                  {{JINKOU_MUNOU, WO}, {WO, JINKOU_JINKAKU}}},
        load_case{"LastLineWithoutLineEnd", JINKOU_MUNOU + "\n" + WO, {{JINKOU_MUNOU, WO}}},
        load_case{"EmptyLinesAreEmptyWords", TEN + "\n\n" + TEN + "\n", {{TEN, ""}, {"", TEN}}},
        load_case{"LineOf48Bytes", BYTES_47 + "b\n" + WO + "\n", {{BYTES_47, "b"}, {"b", WO}}},
        load_case{"LineOf47Bytes", BYTES_47 + "\n" + WO + "\n", {{BYTES_47, ""}, {"", WO}}},
        load_case{"LongLineWithoutLineEnd", BYTES_47 + "bb", {{BYTES_47, "bb"}}},
        load_case{"EightBytesAtTheVeryEnd", WO + "\n" + "abcdefgh", {{WO, "abcdefgh"}}},
        load_case{"SixteenBytesAtTheVeryEnd", WO + "\n" + "abcdefghijklmnop", {{WO, "abcdefghijklmnop"}}},
        // a piece can end inside a character: the next word starts with its second byte
        load_case{"CutInsideACharacter", std::string(46, 'a') + KAN + "\n",
                  {{std::string(46, 'a') + "\x8A", "\xBF"}}},
        // a zero byte ends the word; the rest of that read is dropped
        load_case{"ZeroByteInALine", std::string("ab\0cd\n", 6) + WO + "\n", {{"ab", WO}}},
        load_case{"CarriageReturnStays", JINKOU + "\r\n" + WO + "\r\n", {{JINKOU + "\r", WO + "\r"}}}),
    [](const testing::TestParamInfo<load_case>& param_info) { return param_info.param.name; });

std::string numbered_words(int n)
{
    std::string s;
    for (int k = 0; k < n; k++)
        s += std::to_string(k) + "\n";
    return s;
}

// 警告　形態素数を10000個に制限します
const std::string LIMIT_WARNING = "\x8C\x78\x8D\x90\x81\x40\x8C\x60\x91\xD4\x91\x66\x90\x94\x82\xF0" "10000"
                                  "\x8C\xC2\x82\xC9\x90\xA7\x8C\xC0\x82\xB5\x82\xDC\x82\xB7\n";

TEST_F(Load, TheLimitKeepsTheOldestPairs)
{
    const struct {
        int words;
        std::size_t pairs;
        std::string warning;
    } cases[] = {{10000, 9999, ""}, {10001, 10000, LIMIT_WARNING}, {12000, 10000, LIMIT_WARNING}};
    for (const auto& c : cases) {
        pairs got = load(numbered_words(c.words));
        ASSERT_EQ(got.size(), c.pairs) << c.words;
        EXPECT_EQ(warning_, c.warning) << c.words;
        EXPECT_EQ(got.front(), std::make_pair(std::string("0"), std::string("1")));
        EXPECT_EQ(got.back().second, std::to_string(c.pairs));
    }
}

TEST_F(Load, WordsThatStraddleTheReadBlocks)
{
    // 10000 lines of 46 digits: a line crosses each 64 KiB boundary of the
    // file, each time at another place within the word.
    std::string content;
    pairs expected;
    for (int k = 0; k < 10000; k++) {
        std::string word = std::to_string(k);
        word = std::string(46 - word.size(), '0') + word;
        content += word + "\n";
        if (k > 0)
            expected.back().second = word;
        if (k < 9999)
            expected.emplace_back(word, "");
    }
    EXPECT_EQ(load(content), expected);
}

TEST_F(Load, ALoadAfterAnAppendKeepsTheFirstEntries)
{
    pairs first = load(JINKOU_MUNOU + "\n" + WO + "\n");
    pairs second = load(JINKOU_MUNOU + "\n" + WO + "\n" + JINKOU_JINKAKU + "\n");
    EXPECT_EQ(first, pairs({{JINKOU_MUNOU, WO}}));
    EXPECT_EQ(second, pairs({{JINKOU_MUNOU, WO}, {WO, JINKOU_JINKAKU}}));
}

TEST_F(Load, FailsWithoutTheFile)
{
    std::vector<word_pair> table(MAX_PAIRS);
    // エラー　ファイルmorph.txtがありません
    EXPECT_EXIT(load_pair_table(table.data()), testing::ExitedWithCode(1),
                testing::Eq(FILE_ERROR + "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n"));
}

}  // namespace
