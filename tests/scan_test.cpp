#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "scan/finders.h"
#include "scan/line_marks.h"
#include "scan/sjis_blocks.h"
#include "scan/sjis_scan.h"

namespace {

// Runs extract_double_bytes the way the generator does: over a terminated
// string, so a trailing lead byte pairs with the terminating zero. Returns
// every byte written, terminator included.
std::string extract(const std::string& source, int byte_count)
{
    std::vector<unsigned char> in(source.begin(), source.end());
    in.push_back(0);
    std::vector<unsigned char> out(source.size() + 4, 0xAA);
    extract_double_bytes(out.data(), in.data(), byte_count);
    std::size_t end = 0;
    while (out[end] != 0)
        end += 2;
    return std::string(out.begin(), out.begin() + static_cast<long>(end) + 1);
}

struct extract_case {
    const char* name;
    std::string source;
    std::string pairs;  // without the terminator
};

// Test names show the case name, not a dump of its bytes.
void PrintTo(const extract_case& c, std::ostream* os)
{
    *os << c.name;
}

const std::string SEED =  // 人工無能を人工人格に昇華させよう．
    "\x90\x6C\x8D\x48\x96\xB3\x94\x5C\x82\xF0\x90\x6C\x8D\x48\x90\x6C\x8A\x69"
    "\x82\xC9\x8F\xB8\x89\xD8\x82\xB3\x82\xB9\x82\xE6\x82\xA4\x81\x44";

class ExtractTest : public testing::TestWithParam<extract_case> {};

TEST_P(ExtractTest, KeepsExactlyTheDoubleBytePairs)
{
    const extract_case& c = GetParam();
    std::string expected = c.pairs;
    expected += '\0';
    EXPECT_EQ(extract(c.source, static_cast<int>(c.source.size())), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractTest,
    testing::Values(
        extract_case{"Empty", "", ""},
        extract_case{"AsciiOnly", "abc 123\t\r\nXYZ", ""},
        // ｶﾀｶﾅ漢字: half-width katakana are single bytes
        extract_case{"HalfWidthKatakanaDropped", "\xB6\xC0\xB6\xC5\x8A\xBF\x8E\x9A", "\x8A\xBF\x8E\x9A"},
        extract_case{"SeedSentenceWhole", SEED, SEED},
        // 漢 then a lone lead byte 0x8A: it pairs with the terminating zero
        extract_case{"TrailingLoneLead", "\x8A\xBF\x8A", std::string("\x8A\xBF\x8A\0", 4)},
        // a stray 0x80 swallows the first byte of 漢, whose second byte is single
        extract_case{"Stray80", "\x80\x8A\xBF", "\x80\x8A"},
        // 0xFA is no lead byte; its second byte 0x9F then starts a false pair
        extract_case{"FirstByteFA", "\xFA\x9F\x41\x42", "\x9F\x41"},
        extract_case{"FirstByteF0DroppedPlain", "\xF0\x41", ""},
        // a second byte in a lead range, or ASCII, is still taken with its lead
        extract_case{"SecondByteInLeadRange", "\x88\x9F\x88\x88", "\x88\x9F\x88\x88"},
        extract_case{"SecondByteBackslash", "a\x94\x5C" "b", "\x94\x5C"},
        extract_case{"LeadRangeEdges", "\x7F\x9F\x41\xA0\xDF\xE0\x41\xEF\x41\xF0", "\x9F\x41\xE0\x41\xEF\x41"}),
    [](const testing::TestParamInfo<extract_case>& param_info) { return param_info.param.name; });

TEST(ExtractCount, ZeroOrNegativeCountWritesOnlyTheTerminator)
{
    for (int count : {0, -1, -100}) {
        std::string got = extract("\x8A\xBF", count);
        EXPECT_EQ(got, std::string(1, '\0')) << count;
    }
}

TEST(ExtractCount, CountBelowLengthStopsScanningButStillTakesTheSecondByte)
{
    // 漢字 with a count of 3: the second pair starts inside the count
    EXPECT_EQ(extract("\x8A\xBF\x8E\x9A" "a", 3), std::string("\x8A\xBF\x8E\x9A\0", 5));
    EXPECT_EQ(extract("\x8A\xBF\x8E\x9A" "a", 2), std::string("\x8A\xBF\0", 3));
}

struct class_case {
    const char* name;
    unsigned char a;
    unsigned char b;
    char_class generator;
    char_class extractor;
};

// Test names show the case name, not a dump of its bytes.
void PrintTo(const class_case& c, std::ostream* os)
{
    *os << c.name;
}

class ClassifyTest : public testing::TestWithParam<class_case> {};

TEST_P(ClassifyTest, BothVariants)
{
    const class_case& c = GetParam();
    EXPECT_EQ(classify_pair(c.a, c.b), c.generator);
    EXPECT_EQ(classify_pair_kana_mark(c.a, c.b), c.extractor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyTest,
    testing::Values(
        class_case{"LongVowelMark", 0x81, 0x5B, CLASS_OTHER, CLASS_KATAKANA},
        class_case{"IterationMark", 0x81, 0x58, CLASS_OTHER, CLASS_OTHER},
        class_case{"Hiragana", 0x82, 0xA0, CLASS_OTHER, CLASS_OTHER},
        class_case{"FullStop", 0x81, 0x44, CLASS_OTHER, CLASS_OTHER},
        class_case{"IdeographicStop", 0x81, 0x42, CLASS_OTHER, CLASS_OTHER},
        class_case{"Comma", 0x81, 0x43, CLASS_OTHER, CLASS_OTHER},
        class_case{"IdeographicComma", 0x81, 0x41, CLASS_OTHER, CLASS_OTHER},
        class_case{"Greek", 0x83, 0x9F, CLASS_OTHER, CLASS_OTHER},
        class_case{"Terminator", 0x00, 0x5B, CLASS_OTHER, CLASS_OTHER},
        class_case{"SmallA", 0x83, 0x40, CLASS_KATAKANA, CLASS_KATAKANA},
        class_case{"Vu", 0x83, 0x94, CLASS_KATAKANA, CLASS_KATAKANA},
        class_case{"SmallKe", 0x83, 0x96, CLASS_KATAKANA, CLASS_KATAKANA},
        class_case{"PastKatakana", 0x83, 0x97, CLASS_OTHER, CLASS_OTHER},
        class_case{"MalformedLowestKatakana", 0x83, 0x28, CLASS_KATAKANA, CLASS_KATAKANA},
        class_case{"BelowKatakana", 0x83, 0x27, CLASS_OTHER, CLASS_OTHER},
        class_case{"LowestKanji", 0x88, 0x9F, CLASS_KANJI, CLASS_KANJI},
        class_case{"ExtensionKanji", 0xEA, 0xA4, CLASS_KANJI, CLASS_KANJI},
        class_case{"KanjiWithMarkSecondByte", 0x88, 0x5B, CLASS_KANJI, CLASS_KANJI},
        class_case{"Lead87", 0x87, 0x40, CLASS_OTHER, CLASS_OTHER},
        class_case{"Lead80", 0x80, 0x8A, CLASS_OTHER, CLASS_OTHER}),
    [](const testing::TestParamInfo<class_case>& param_info) { return param_info.param.name; });

// The morpheme cut's classes of a block the plain way, byte by byte.
morpheme_masks plain_morpheme_masks(const unsigned char* block)
{
    morpheme_masks m = {0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < SCAN_BLOCK; k++) {
        std::uint64_t bit = std::uint64_t{1} << k;
        unsigned char a = block[k], b = block[k + 1];
        m.high |= a >= 0x80 ? bit : 0;
        m.lead |= is_lead_byte(a) ? bit : 0;
        m.kanji |= a >= KANJI_LEAD_MIN ? bit : 0;
        m.katakana |= is_katakana_pair(a, b) ? bit : 0;
        m.mark |= a == 0x81 && b >= 0x41 && b <= 0x44 ? bit : 0;
        m.line_end |= a == '\n' ? bit : 0;
        m.utf8_lead |= a >= 0xC2 && a <= 0xF4 ? bit : 0;
    }
    return m;
}

// The run extractor's classes of a block the plain way, byte by byte.
run_masks plain_run_masks(const unsigned char* block)
{
    run_masks m = {0, 0, 0, 0};
    for (int k = 0; k < SCAN_BLOCK; k++) {
        std::uint64_t bit = std::uint64_t{1} << k;
        m.lead |= is_lead_byte(block[k]) ? bit : 0;
        m.kanji |= block[k] >= KANJI_LEAD_MIN ? bit : 0;
        m.kata |= is_katakana_or_long_vowel(block[k], block[k + 1]) ? bit : 0;
        m.end |= block[k] == END_MARKER ? bit : 0;
        m.kanji_mark |= is_kanji_mark(block[k], block[k + 1]) ? bit : 0;
        m.counter |= is_counter_kana(block[k], block[k + 1]) ? bit : 0;
    }
    return m;
}

using morpheme_finder = morpheme_masks (*)(const unsigned char*);

struct run_finder {
    const char* name;
    run_masks (*find)(const unsigned char*);
    std::uint64_t (*leads)(const unsigned char*, bool*);  // instead, for the lead bytes and the end marker alone
};

struct finders {
    std::vector<std::pair<const char*, morpheme_finder>> morphemes;
    std::vector<run_finder> runs;
};

// Every finder that this build has and this host runs.
finders host_finders()
{
    finders f;
    for (const finder_row& row : FINDERS) {
        if (row.level > host_simd_level())
            continue;
        if (row.morphemes != nullptr)
            f.morphemes.emplace_back(row.name, row.morphemes);
        if (row.runs != nullptr || row.leads != nullptr)
            f.runs.push_back({row.name, row.runs, row.leads});
    }
    return f;
}

// Every finder against the plain rules: every byte value at every place of
// a block of random bytes, with each second byte that matters after it.
TEST(BlockMasks, EveryFinderAgainstThePlainRules)
{
    const finders ways = host_finders();
    const unsigned char seconds[] = {0x00, 0x0A, 0x27, 0x28, 0x40, 0x41, 0x44, 0x45, 0x56, 0x57, 0x5A, 0x5B,
                                     0x7F, 0x80, 0x94, 0x95, 0x96, 0x97, 0xFF};
    std::mt19937 rng(7);
    unsigned char block[SCAN_BLOCK + 1];
    for (int place = 0; place < SCAN_BLOCK * 256 * static_cast<int>(sizeof seconds); place++) {
        for (unsigned char& b : block)
            b = static_cast<unsigned char>(rng());
        int at = place % SCAN_BLOCK;
        int byte = place / SCAN_BLOCK % 256;
        block[at] = static_cast<unsigned char>(byte);
        block[at + 1] = seconds[place / SCAN_BLOCK / 256];
        const morpheme_masks expected = plain_morpheme_masks(block);
        const run_masks expected_runs = plain_run_masks(block);
        const std::string where = ": byte " + std::to_string(byte) + " at " + std::to_string(at);
        for (const auto& way : ways.morphemes) {
            morpheme_masks got = way.second(block);
            SCOPED_TRACE(std::string("the morpheme cut's ") + way.first + where);
            ASSERT_EQ(got.lead, expected.lead);
            ASSERT_EQ(got.kanji, expected.kanji);
            ASSERT_EQ(got.katakana, expected.katakana);
            ASSERT_EQ(got.mark, expected.mark);
            ASSERT_EQ(got.line_end, expected.line_end);
            ASSERT_EQ(got.high, expected.high);
            ASSERT_EQ(got.utf8_lead, expected.utf8_lead);
        }
        for (const run_finder& way : ways.runs) {
            SCOPED_TRACE(std::string("the run extractor's ") + way.name + where);
            if (way.find == nullptr) {
                bool ends = false;
                ASSERT_EQ(way.leads(block, &ends), expected_runs.lead);
                ASSERT_EQ(ends, expected_runs.end != 0);
                continue;
            }
            run_masks got = way.find(block);
            ASSERT_EQ(got.lead, expected_runs.lead);
            ASSERT_EQ(got.kanji, expected_runs.kanji);
            ASSERT_EQ(got.kata, expected_runs.kata);
            ASSERT_EQ(got.end, expected_runs.end);
            ASSERT_EQ(got.kanji_mark, expected_runs.kanji_mark);
            ASSERT_EQ(got.counter, expected_runs.counter);
        }
    }
}

}  // namespace

// The line marks of a block, with whatever instructions the host has for
// them, bit for bit as each byte tells them.
TEST(LineMarks, EveryByteAsItTellsItself)
{
    std::mt19937 rng(7);
    const unsigned char interesting[] = {0x00, 0x0A, 0x0D, 0x41, 0x7F, 0x80, 0xC1, 0xC2, 0xE3, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 200; round++) {
        unsigned char block[SCAN_BLOCK];
        for (unsigned char& b : block)
            b = round % 2 == 0 ? interesting[std::uniform_int_distribution<std::size_t>(0, sizeof interesting - 1)(rng)]
                               : static_cast<unsigned char>(std::uniform_int_distribution<int>(0, 255)(rng));
        line_marks m = line_marks_of(block);
        for (int k = 0; k < SCAN_BLOCK; k++) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", byte " << k << " = " << int{block[k]});
            ASSERT_EQ((m.line_end >> k) & 1, block[k] == '\n' ? 1u : 0u);
            ASSERT_EQ((m.zero >> k) & 1, block[k] == 0 ? 1u : 0u);
            ASSERT_EQ((m.high >> k) & 1, block[k] >= 0x80 ? 1u : 0u);
            ASSERT_EQ((m.utf8_lead >> k) & 1, block[k] >= 0xC2 && block[k] <= 0xF4 ? 1u : 0u);
        }
    }
}
