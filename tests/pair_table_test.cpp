#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chattora/morpheme_file.h"
#include "chattora/pair_table.h"
#include "corpus/corpus_words.h"
#include "tests/sjis_text.h"
#include "tests/work_dir.h"

namespace {

using namespace sj;
using pairs = std::vector<std::pair<std::string, std::string>>;

std::string word_string(const pair_table* table, int w)
{
    return std::string(reinterpret_cast<const char*>(word_bytes(&table->words, w)),
                       static_cast<std::size_t>(word_length(&table->words, w)));
}

// The table's entries as pairs of words.
pairs entries_of(const pair_table* table, int count)
{
    pairs result;
    for (int e = 0; e < count; e++)
        result.emplace_back(word_string(table, table->entries.prev[e]), word_string(table, table->entries.next[e]));
    return result;
}

class Load : public WorkDir {
protected:
    pairs load(const std::string& content)
    {
        write_file("morph.txt", content);
        return load_again();
    }

    // Loads the file as it is now, into the same table as before.
    pairs load_again()
    {
        report_ = load_pair_table(table_.get(), "morph.txt", true);
        EXPECT_EQ(report_.corpus.trouble, TROUBLE_NONE);
        EXPECT_EQ(report_.count, table_->entries.count);
        return entries_of(table_.get(), report_.count);
    }

    // The same file loaded by a table that has never read anything.
    static pairs fresh_load()
    {
        auto table = std::make_unique<pair_table>();
        return entries_of(table.get(), load_pair_table(table.get(), "morph.txt", true).count);
    }

    std::unique_ptr<pair_table> table_ = std::make_unique<pair_table>();
    load_report report_;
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
    EXPECT_EQ(report_.utf8_line, 0);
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
        // Lines of 47, 48 and 94 bytes and a run of 24 kanji after the first
        // line, where a block of the file no longer starts with the line.
        load_case{"LongLinesAfterTheFirst", WO + "\n" + BYTES_47 + "\n" + BYTES_47 + "b\n" + BYTES_47 + BYTES_47 + "\n" +
                                                KANJI_24 + "\n" + WO + "\n",
                  {{WO, BYTES_47}, {BYTES_47, ""}, {"", BYTES_47}, {BYTES_47, "b"}, {"b", BYTES_47}, {BYTES_47, BYTES_47},
                   {BYTES_47, ""}, {"", KANJI_24.substr(0, 47)}, {KANJI_24.substr(0, 47), "\xBF"}, {"\xBF", WO}}},
        // A line end written as CR LF is one line end; any other CR is data.
        load_case{"CrLfIsOneLineEnd", JINKOU + "\r\n" + WO + "\r\n" + NI + "\n", {{JINKOU, WO}, {WO, NI}}},
        load_case{"ALoneCrIsData", JINKOU + "\r" + WO + "\n\r\r\n" + NI, {{JINKOU + "\r" + WO, "\r"}, {"\r", NI}}},
        load_case{"ACrAtTheVeryEndIsData", WO + "\n" + NI + "\r", {{WO, NI + "\r"}}},
        load_case{"CrLfAfter46Bytes", std::string(46, 'a') + "\r\n" + WO + "\r\n", {{std::string(46, 'a'), WO}}},
        // the pieces are cut from the line as read: CR LF after 47 bytes ends it with an empty word
        load_case{"CrLfAfter47Bytes", BYTES_47 + "\r\n" + WO + "\r\n", {{BYTES_47, ""}, {"", WO}}},
        load_case{"ZeroByteBeforeCrLf", std::string("ab\0c\r\n", 6) + WO + "\n", {{"ab", WO}}}),
    [](const testing::TestParamInfo<load_case>& param_info) { return param_info.param.name; });

std::string numbered_words(int n)
{
    std::string s;
    for (int k = 0; k < n; k++)
        s += std::to_string(k) + "\n";
    return s;
}

TEST_F(Load, TheLimitKeepsTheOldestPairs)
{
    const struct {
        int words;
        std::size_t pairs;
    } cases[] = {{10000, 9999}, {10001, 10000}, {12000, 10000}};
    for (const auto& c : cases) {
        pairs got = load(numbered_words(c.words));
        ASSERT_EQ(got.size(), c.pairs) << c.words;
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

// A CR LF line end whose CR is the last byte of the first 64 KiB read and
// whose LF is the first of the next.
TEST_F(Load, CrLfAcrossAReadEdge)
{
    const std::string word(46, 'a');
    std::string content = std::string(16, 'p') + "\n";
    pairs expected = {{std::string(16, 'p'), word}};
    while (content.size() < 70000) {
        content += word + "\r\n";
        expected.emplace_back(word, word);
    }
    expected.pop_back();
    ASSERT_EQ(content.substr(65535, 2), "\r\n");
    EXPECT_EQ(load(content), expected);
}

TEST_F(Load, ALoadAfterAnAppendKeepsTheFirstEntries)
{
    pairs first = load(JINKOU_MUNOU + "\n" + WO + "\n");
    pairs second = load(JINKOU_MUNOU + "\n" + WO + "\n" + JINKOU_JINKAKU + "\n");
    EXPECT_EQ(first, pairs({{JINKOU_MUNOU, WO}}));
    EXPECT_EQ(second, pairs({{JINKOU_MUNOU, WO}, {WO, JINKOU_JINKAKU}}));
}

// Each load reuses what the last one read while the file begins the same
// way; whatever the file turned into, the table must be what a table that
// never read anything makes of it.
TEST_F(Load, EveryChangeOfTheFileGivesWhatAFreshLoadGives)
{
    const std::string seed_lines = JINKOU_MUNOU + "\n" + WO + "\n" + JINKOU_JINKAKU + "\n" + NI + "\n";
    const std::string many = [&] {
        std::string s;
        for (int k = 0; k < 3000; k++)
            s += seed_lines;
        return s;
    }();
    const struct {
        const char* name;
        std::string content;
    } steps[] = {
        {"a first load", seed_lines},
        {"appended to", seed_lines + SHOUKA + "\n"},
        {"a last line without its line end", seed_lines + SHOUKA + "\n" + SASEYOU},
        {"that line grown", seed_lines + SHOUKA + "\n" + SASEYOU + TEN},
        {"that line ended", seed_lines + SHOUKA + "\n" + SASEYOU + TEN + "\n"},
        {"ending in a CR", seed_lines + SHOUKA + "\r"},
        {"the CR now before a LF", seed_lines + SHOUKA + "\r\n"},
        // the last load left that LF in the buffer, right after the CR
        {"shrunk back to its CR", seed_lines + SHOUKA + "\r"},
        {"rewritten with the same length", JINKOU_JINKAKU + "\n" + WO + "\n" + JINKOU_MUNOU + "\n" + NI + "\n" + SHOUKA + "\r\n"},
        {"shrunk", JINKOU_JINKAKU + "\n"},
        {"past the pair limit", many},
        {"past the limit and appended to", many + SHOUKA + "\n"},
        {"changed inside the part that is read", "x" + many.substr(1)},
        {"emptied", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        pairs got = load(step.content);
        EXPECT_EQ(got, fresh_load());
    }
}

// Words of a last line without a line end are parsed again at every load;
// when new ones of that kind have filled the table's store of words, the
// load starts again from nothing, and the table is still what a fresh
// load makes of the file.
TEST_F(Load, WordsThatLaterLoadsDroppedNeverFillTheTable)
{
    std::string lines;
    for (int k = 0; k < 4000; k++)
        lines += std::to_string(k % 100) + "\n";
    for (int round = 0; round < 12; round++) {
        std::string tail;  // 2000 pieces of 47 bytes, new ones every round
        for (int piece = 0; piece < 2000; piece++) {
            std::string word = std::to_string(round) + "-" + std::to_string(piece) + "-";
            tail += word + std::string(47 - word.size(), 'x');
        }
        SCOPED_TRACE(round);
        pairs got = load(lines + tail);
        ASSERT_EQ(got, fresh_load());
    }
}

// After its first load, a table changed by hand is loaded afresh: what the
// last load read is no longer what the table holds.
TEST_F(Load, ATableChangedSinceItsLastLoadIsLoadedAfresh)
{
    const std::string content = JINKOU_MUNOU + "\n" + WO + "\n" + JINKOU_JINKAKU + "\n" + NI + "\n";
    const struct {
        const char* name;
        void (*change)(pair_table*);
    } changes[] = {
        {"an entry added", [](pair_table* t) {
             int w = intern_word(&t->words, reinterpret_cast<const unsigned char*>(KANJI.data()),
                                 static_cast<int>(KANJI.size()));
             ASSERT_TRUE(add_pair(&t->entries, &t->words, w, w));
         }},
        {"entries dropped", [](pair_table* t) { truncate_pairs(&t->entries, &t->words, 1); }},
        {"the entries cleared", [](pair_table* t) { clear_entries(&t->entries); }},
        {"the whole table cleared", [](pair_table* t) { clear_pair_table(t); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        table_ = std::make_unique<pair_table>();
        load(content);
        c.change(table_.get());
        EXPECT_EQ(load_again(), fresh_load());
    }
}

// The words of a file as the rule reads them, one byte at a time: a word is
// a line of at most MAX_WORD bytes, or the first MAX_WORD bytes of a longer
// one; CR LF is one line end; a word ends at its first zero byte.
std::vector<std::string> words_by_the_rule(const std::string& file)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < file.size() && words.size() < MAX_PAIRS + 1) {
        std::string word;
        while (word.size() < MAX_WORD && at < file.size()) {
            char c = file[at++];
            if (c == '\r' && at < file.size() && file[at] == '\n')
                c = file[at++];
            if (c == '\n')
                break;
            word += c;
        }
        words.push_back(word.substr(0, word.find('\0')));
    }
    return words;
}

// Files of random short and long lines, zero bytes and CRs, loaded whole
// and then as they grow: the entries are the pairs of the rule's words.
TEST_F(Load, RandomFilesGiveTheWordsOfTheRule)
{
    std::mt19937 rng(11);
    const char bytes[] = {'a', 'b', '\n', '\n', '\n', '\r', '\0', '\x82', '\xA0', '\xE3'};
    for (int round = 0; round < 60; round++) {
        std::string file;
        int lines = std::uniform_int_distribution<int>(0, 300)(rng);
        for (int k = 0; k < lines; k++) {
            int length = std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? std::uniform_int_distribution<int>(0, 120)(rng)
                                                                                : std::uniform_int_distribution<int>(0, 8)(rng);
            for (int i = 0; i < length; i++)
                file += bytes[std::uniform_int_distribution<std::size_t>(0, sizeof bytes - 1)(rng)];
            file += std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? "\r\n" : "\n";
        }
        for (std::size_t size : {file.size() / 3, file.size()}) {
            std::vector<std::string> words = words_by_the_rule(file.substr(0, size));
            pairs expected;
            for (std::size_t k = 1; k < words.size(); k++)
                expected.emplace_back(words[k - 1], words[k]);
            ASSERT_EQ(load(file.substr(0, size)), expected) << "round " << round << ", " << size << " bytes";
            // the corpus library counts the words that chattora reads, in
            // pieces of any size
            word_count counted;
            const std::string part = file.substr(0, size);
            for (std::size_t at = 0; at < part.size(); at += 7)
                count_words(&counted, reinterpret_cast<const unsigned char*>(part.data()) + at,
                            static_cast<int>(std::min<std::size_t>(7, part.size() - at)));
            ASSERT_EQ(words_so_far(counted), static_cast<long long>(words.size())) << "round " << round;
        }
    }
}

// A line of the corpus that looks like UTF-8 is found by every load that
// reads it, whether or not it is new to the table; the entries are what
// they would be without it. A load that is not asked to look finds none.
TEST_F(Load, ALineInUtf8IsFound)
{
    const std::string utf8 = "\xE4\xBA\xBA\xE5\xB7\xA5";  // 人工
    const std::string level_two = "\xE0\x40\xE3\x81\x82";   // Shift-JIS kanji whose lead bytes lead UTF-8 too
    const std::string long_utf8 = repeat(utf8, 10);            // 60 bytes: a line of two words
    const std::string lines = repeat(JINKOU_MUNOU + "\n" + WO + "\n", 20);
    const struct {
        const char* name;
        std::string content;
        int line;  // 0: none
    } cases[] = {
        {"the first line", utf8 + "\n" + WO + "\n", 1},
        {"after Shift-JIS lines, across blocks", lines + WO + "\n" + utf8 + "\r\n" + utf8 + "\n", 42},
        {"a long line", lines + long_utf8 + "\n", 41},
        {"a long line that starts in Shift-JIS", lines + WO + long_utf8 + "\n", 0},
        {"a long line that goes on in UTF-8 after a block edge", lines + std::string(50, 'a') + utf8 + "\n", 41},
        {"a last line without its line end", lines + utf8, 41},
        {"Shift-JIS whose first bytes lead UTF-8", lines + level_two + "\n" + "\xCA\xB2\n", 0},
        {"past the words that a load reads", repeat(WO + "\n", MAX_PAIRS + 1) + utf8 + "\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table_ = std::make_unique<pair_table>();
        pairs got = load(c.content);
        EXPECT_EQ(report_.utf8_line, c.line);
        EXPECT_EQ(got, fresh_load());
        load(c.content + WO + "\n");
        EXPECT_EQ(report_.utf8_line, c.line) << "after the stable point";
        auto trusting = std::make_unique<pair_table>();
        EXPECT_EQ(load_pair_table(trusting.get(), "morph.txt", false).utf8_line, 0);
    }
}

TEST_F(Load, ReportsAMissingFile)
{
    auto table = std::make_unique<pair_table>();
    EXPECT_EQ(load_pair_table(table.get(), "morph.txt", true).corpus.trouble, TROUBLE_MISSING);
}

}  // namespace
