#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "chattora/morpheme_file.h"
#include "chattora/random_choice.h"
#include "chattora/start_word.h"
#include "tests/sjis_text.h"

namespace {

using namespace sj;

const std::string PREVIOUS_AT_START = WATASHI + "\x82\xCD" + JINKOU_MUNOU + DESU + TEN;  // 私は人工無能です．

std::string choose(const std::string& text)
{
    unsigned char slot[WORD_SIZE];
    std::memset(slot, 0xAA, WORD_SIZE);  // whatever the slot held before does not matter
    unsigned char buf[TEXT_SIZE] = {0};
    std::memcpy(buf, text.data(), text.size());
    choose_start_word(slot, buf);
    int n = bounded_length(slot, WORD_SIZE);
    EXPECT_LT(n, WORD_SIZE);
    return std::string(reinterpret_cast<const char*>(slot), static_cast<std::size_t>(n));
}

// Right after seeding with RANDOM_SEED the first draw is 1 (the current
// utterance) and the second value is 28745.
struct from_text_case {
    const char* name;
    std::string text;
    std::string start_word;
};

// Test names show the case name, not a dump of its bytes.
void PrintTo(const from_text_case& c, std::ostream* os)
{
    *os << c.name;
}

class FromText : public testing::TestWithParam<from_text_case> {};

TEST_P(FromText, RunCutUpToPunctuation)
{
    seed_random(RANDOM_SEED);
    EXPECT_EQ(choose(GetParam().text), GetParam().start_word);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromText,
    testing::Values(
        // six runs; random_below(6) gives 5: させよう．, copied up to the mark
        from_text_case{"SeedSentence", SEED, SASEYOU},
        from_text_case{"OneClassOnly", AIUEO, AIUEO},
        from_text_case{"StartsWithPunctuation", TEN + DESU + NE, JINKOU_CHINOU},
        // runs 人工無能 and です．ね; random_below(2) gives 1
        from_text_case{"PunctuationInsideARun", JINKOU_MUNOU + DESU + TEN + NE, DESU},
        from_text_case{"SingleCharacterRunsFallBack", KOOHII, JINKOU_CHINOU},
        from_text_case{"Empty", "", JINKOU_CHINOU},
        from_text_case{"AsciiOnly", "abc", JINKOU_CHINOU},
        from_text_case{"TwoCharacterRun", SHOUKA, SHOUKA},
        from_text_case{"LongRunStopsAt23Characters", repeat(KAN, 30), repeat(KAN, 23)},
        from_text_case{"FullTextWithALoneLead", repeat(KAN, 255) + "\x8A", repeat(KAN, 23)}),
    [](const testing::TestParamInfo<from_text_case>& param_info) { return param_info.param.name; });

TEST(StartWord, MakesExactlyTwoDraws)
{
    seed_random(RANDOM_SEED);
    choose("abc");
    EXPECT_EQ(next_random(), 18943);  // the third value of the sequence
}

// The second pass of a first run: the draw of 4 takes the utterance before,
// here the seed sentence, whose run 1 is を, a single character.
TEST(StartWord, TheUtteranceBeforeIsRememberedAndUsed)
{
    seed_random(RANDOM_SEED);
    EXPECT_EQ(choose(SEED), SASEYOU);
    random_below(1);  // the walk's one step
    EXPECT_EQ(choose(KANJI), JINKOU_CHINOU);
}

// Every value of the one-in-five draw: 0 to 3 take the current utterance,
// 4 the one before it. Both texts are one run each, so the second draw can
// only pick that run.
TEST(StartWord, EachValueOfTheFirstDraw)
{
    for (int d = 0; d < 5; d++) {
        std::uint32_t seed = 0;
        for (;; seed++) {
            seed_random(seed);
            if (random_below(5) == d)
                break;
        }
        seed_random(RANDOM_SEED);
        choose(AIUEO);  // now the utterance before
        seed_random(seed);
        EXPECT_EQ(choose(KANJI + KANJI), d == 4 ? AIUEO : KANJI + KANJI) << "draw " << d;
    }
}

// Seeds whose first draw takes the sentence held at the start, 私は人工無能です．,
// with its runs 私, は, 人工無能 and です．. Each choice runs in a freshly
// started process, where nothing has been said before. Under an emulator,
// where a process cannot start the test program again, each choice runs in
// a fork of this test's own process, which ctest starts for it alone.
TEST(StartWord, TheSentenceHeldAtTheStart)
{
    GTEST_FLAG_SET(death_test_style, std::getenv("SUITE_EMULATED") ? "fast" : "threadsafe");
    const std::string expected[] = {JINKOU_CHINOU, JINKOU_CHINOU, JINKOU_MUNOU, DESU};
    for (int run = 0; run < 4; run++) {
        std::uint32_t seed = 0;
        for (;; seed++) {
            seed_random(seed);
            if (random_below(5) == 4 && random_below(4) == run)
                break;
        }
        SCOPED_TRACE(run);
        EXPECT_EXIT(
            {
                seed_random(seed);
                std::exit(choose(KANJI) == expected[run] ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
