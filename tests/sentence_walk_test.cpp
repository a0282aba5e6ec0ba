#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "chattora.h"
#include "sjis_text.h"

namespace {

using namespace sj;
using entries = std::vector<std::pair<std::string, std::string>>;

// 警告　文が終わらないので打ち切ります
const std::string ENDLESS_WARNING = "\x8C\x78\x8D\x90\x81\x40\x95\xB6\x82\xAA\x8F\x49\x82\xED\x82\xE7\x82\xC8\x82\xA2"
                                    "\x82\xCC\x82\xC5\x91\xC5\x82\xBF\x90\xD8\x82\xE8\x82\xDC\x82\xB7\n";

void put_slot(unsigned char* slot, const std::string& word)
{
    std::memset(slot, 0, WORD_SIZE);
    std::memcpy(slot, word.data(), word.size());
}

std::vector<word_pair> make_table(const entries& list)
{
    std::vector<word_pair> table(list.size() + 1);
    for (std::size_t e = 0; e < list.size(); e++) {
        put_slot(table[e].prev, list[e].first);
        put_slot(table[e].next, list[e].second);
    }
    return table;
}

// The table that the seven lines of the seed sentence load into.
entries chain(const std::vector<std::string>& words)
{
    entries list;
    for (std::size_t k = 0; k + 1 < words.size(); k++)
        list.emplace_back(words[k], words[k + 1]);
    return list;
}

const entries SEED_TABLE = chain({JINKOU_MUNOU, WO, JINKOU_JINKAKU, NI, SHOUKA, SASEYOU, TEN});

struct walk {
    std::string out;
    std::string err;
    std::string text;
    std::string last_word;
};

walk run_walk(const entries& list, const std::string& start, std::uint32_t seed = RANDOM_SEED)
{
    std::vector<word_pair> table = make_table(list);
    unsigned char word[WORD_SIZE];
    put_slot(word, start);
    unsigned char text[TEXT_SIZE] = {0};
    seed_random(seed);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    generate_sentence(word, table.data(), static_cast<int>(list.size()), text);
    walk w;
    w.out = testing::internal::GetCapturedStdout();
    w.err = testing::internal::GetCapturedStderr();
    EXPECT_LT(bounded_length(text, TEXT_SIZE), TEXT_SIZE);
    w.text = reinterpret_cast<const char*>(text);
    w.last_word = std::string(reinterpret_cast<const char*>(word), static_cast<std::size_t>(bounded_length(word, WORD_SIZE)));
    return w;
}

TEST(Walk, OneStepToTheFullStop)
{
    walk w = run_walk(SEED_TABLE, SASEYOU);
    EXPECT_EQ(w.out, SASEYOU + TEN + "\n");
    EXPECT_EQ(w.text, SASEYOU + TEN);
    EXPECT_EQ(w.last_word, TEN);
    EXPECT_EQ(w.err, "");
    // one draw of random_below(1), which took one value of the source
    EXPECT_EQ(next_random(), 28745);
}

TEST(Walk, TheWholeChain)
{
    walk w = run_walk(SEED_TABLE, JINKOU_MUNOU);
    EXPECT_EQ(w.out, SEED + "\n");
    EXPECT_EQ(w.text, SEED);
}

// Seeds spread over the whole range: neighbouring small seeds give alike first draws.
std::uint32_t spread_seed(std::uint32_t k)
{
    return k * 2654435761u;
}

// The walk's draws, worked out beforehand from the same seed.
std::vector<int> draws(std::uint32_t seed, const std::vector<int>& bounds)
{
    seed_random(seed);
    std::vector<int> values;
    for (int n : bounds)
        values.push_back(random_below(n));
    return values;
}

TEST(Walk, ADrawOfKTakesTheKthMatchInTableOrder)
{
    const std::string a = KANJI, b = KANA;
    entries list = {{WO, a}, {JIKAN, b}, {WO, b}, {a, TEN}, {WO, a}, {b, MARU}};
    bool seen[3] = {false, false, false};
    for (std::uint32_t n = 1; n < 40; n++) {
        std::uint32_t seed = spread_seed(n);
        int k = draws(seed, {3})[0];
        seen[k] = true;
        walk w = run_walk(list, WO, seed);
        std::string expected = k == 1 ? WO + b + MARU : WO + a + TEN;
        ASSERT_EQ(w.out, expected + "\n") << "seed " << seed << " draw " << k;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(Walk, ADeadEndJumpsToTheNextOfADrawnEntry)
{
    for (std::uint32_t n = 1; n < 20; n++) {
        std::uint32_t seed = spread_seed(n);
        int r = draws(seed, {6})[0];
        walk w = run_walk(SEED_TABLE, JINKOU_CHINOU, seed);
        std::vector<std::string> words = {JINKOU_MUNOU, WO, JINKOU_JINKAKU, NI, SHOUKA, SASEYOU, TEN};
        std::string expected = JINKOU_CHINOU;
        for (std::size_t k = static_cast<std::size_t>(r) + 1; k < words.size(); k++)
            expected += words[k];
        ASSERT_EQ(w.out, expected + "\n") << "seed " << seed;
    }
}

TEST(Walk, AFullStopStartWordIsNotTested)
{
    int r = draws(RANDOM_SEED, {6})[0];
    walk w = run_walk(SEED_TABLE, TEN);
    std::vector<std::string> words = {JINKOU_MUNOU, WO, JINKOU_JINKAKU, NI, SHOUKA, SASEYOU, TEN};
    std::string expected = TEN;
    for (std::size_t k = static_cast<std::size_t>(r) + 1; k < words.size(); k++)
        expected += words[k];
    EXPECT_EQ(w.out, expected + "\n");
}

TEST(Walk, CommasDoNotEndTheWalkButAWordBeginningWithAStopDoes)
{
    walk w = run_walk(chain({KANJI, TOUTEN, COMMA, TEN + KANA}), KANJI);
    EXPECT_EQ(w.out, KANJI + TOUTEN + COMMA + TEN + KANA + "\n");
}

TEST(Walk, TheEmptyStartWordWritesNothingForItself)
{
    walk w = run_walk({{TEN, ""}, {"", KANJI}, {KANJI, MARU}}, "");
    EXPECT_EQ(w.out, KANJI + MARU + "\n");
}

TEST(Walk, AWordEndsAtItsFirstZeroByte)
{
    entries list = {{KANJI, std::string("ab\0cd", 5)}, {"ab", TEN}};
    walk w = run_walk(list, KANJI);
    EXPECT_EQ(w.out, KANJI + "ab" + TEN + "\n");
}

TEST(Walk, TheTextTakesWholeWordsUntilOneDoesNotFit)
{
    // Fifteen distinct words of 46 bytes in a chain to a full stop.
    std::vector<std::string> words;
    for (int w = 0; w < 15; w++) {
        std::string word;
        for (int k = 0; k < 23; k++)
            word += std::string("\x88") + static_cast<char>(0x9F + w);
        words.push_back(word);
    }
    words.push_back(TEN);
    walk w = run_walk(chain(words), words[0]);
    std::string all, kept;
    for (std::size_t k = 0; k < words.size(); k++) {
        all += words[k];
        if (k < 11)  // 11 * 46 = 506 bytes; the 12th word does not fit, nor does any after it
            kept += words[k];
    }
    EXPECT_EQ(w.out, all + "\n");
    EXPECT_EQ(w.text, kept);
}

TEST(Walk, WithNoFullStopAnywhereTheWalkClosesAtOnce)
{
    walk w = run_walk({{KANJI, KANA}, {KANA, KANJI}}, KANJI);
    EXPECT_EQ(w.out, KANJI + TEN + "\n");
    EXPECT_EQ(w.text, KANJI + TEN);
    EXPECT_EQ(w.last_word, TEN);
    EXPECT_EQ(w.err, ENDLESS_WARNING);
}

TEST(Walk, AnEmptyTableClosesAtOnce)
{
    walk w = run_walk({}, JINKOU_CHINOU);
    EXPECT_EQ(w.out, JINKOU_CHINOU + TEN + "\n");
    EXPECT_EQ(w.err, ENDLESS_WARNING);
}

TEST(Walk, ALoopWithNoWayOutIsClosedWhenTheWalkEntersIt)
{
    // From 時間 the walk goes to the closed loop 漢字 -> カナ -> 漢字, or to 。.
    entries list = {{JIKAN, KANJI}, {KANJI, KANA}, {KANA, KANJI}, {JIKAN, MARU}};
    bool entered = false, ended = false;
    for (std::uint32_t n = 1; n < 20; n++) {
        std::uint32_t seed = spread_seed(n);
        int k = draws(seed, {2})[0];
        walk w = run_walk(list, JIKAN, seed);
        if (k == 0) {
            entered = true;
            ASSERT_EQ(w.out, JIKAN + KANJI + TEN + "\n");
            ASSERT_EQ(w.err, ENDLESS_WARNING);
        } else {
            ended = true;
            ASSERT_EQ(w.out, JIKAN + MARU + "\n");
            ASSERT_EQ(w.err, "");
        }
    }
    EXPECT_TRUE(entered && ended);
}

TEST(Walk, ADeadEndCanStillReachAFullStopThroughAJump)
{
    // 漢字 is in no entry's prev: a jump can land on the entry whose next is 。.
    entries list = {{KANA, KANJI}, {JIKAN, MARU}};
    for (std::uint32_t n = 1; n < 20; n++) {
        walk w = run_walk(list, KANA, spread_seed(n));
        ASSERT_EQ(w.err, "");
        ASSERT_EQ(w.out.substr(0, KANA.size() + KANJI.size()), KANA + KANJI);
        ASSERT_EQ(w.out.substr(w.out.size() - 3), MARU + "\n");
    }
}

TEST(Walk, AChangedTableOfTheSameSizeIsIndexedAfresh)
{
    walk first = run_walk({{KANJI, KANA}, {KANA, TEN}}, KANJI);
    walk second = run_walk({{KANJI, JIKAN}, {JIKAN, MARU}}, KANJI);
    EXPECT_EQ(first.out, KANJI + KANA + TEN + "\n");
    EXPECT_EQ(second.out, KANJI + JIKAN + MARU + "\n");
}

TEST(FullStop, FirstTwoBytes)
{
    const struct {
        std::string word;
        bool stop;
    } cases[] = {{TEN, true}, {MARU, true}, {TEN + KANA, true}, {COMMA, false}, {TOUTEN, false},
                 {"", false}, {"\x81", false}, {KANJI, false}};
    for (const auto& c : cases) {
        unsigned char slot[WORD_SIZE];
        put_slot(slot, c.word);
        EXPECT_EQ(is_full_stop(slot), c.stop) << c.word;
    }
}

}  // namespace
