#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include <string>
#include <utility>
#include <vector>

#include "chattora/pair_table.h"
#include "chattora/random_choice.h"
#include "chattora/sentence_walk.h"
#include "tests/sjis_text.h"
#include "tests/work_dir.h"

namespace {

using namespace sj;
using entries = std::vector<std::pair<std::string, std::string>>;


void put_slot(unsigned char* slot, const std::string& word)
{
    std::memset(slot, 0, WORD_SIZE);
    std::memcpy(slot, word.data(), word.size());
}

int word_number(pair_table* table, const std::string& word)
{
    return intern_word(&table->words, reinterpret_cast<const unsigned char*>(word.data()), static_cast<int>(word.size()));
}

// A table of exactly these entries, in this order.
void fill_table(pair_table* table, const entries& list)
{
    clear_pair_table(table);
    for (const auto& entry : list)
        ASSERT_TRUE(add_pair(&table->entries, &table->words, word_number(table, entry.first), word_number(table, entry.second)));
}

std::unique_ptr<pair_table> make_table(const entries& list)
{
    auto table = std::make_unique<pair_table>();
    fill_table(table.get(), list);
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
    std::string out;  // the line written, with "\n" for its end
    bool closed;      // closed with a full stop of the walk's own
    std::string text;
    std::string last_word;
};

// The transcript's line, written to a file of the test's and read back.
std::string line_written(transcript* t)
{
    EXPECT_TRUE(end_transcript_line(t));
    std::FILE* f = std::fopen("line", "rb");
    std::string line;
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;)
        line += static_cast<char>(c);
    if (f != nullptr)
        std::fclose(f);
    const std::string host_end = HOST_LINE_END;
    EXPECT_EQ(line.substr(line.size() - host_end.size()), host_end);
    return line.substr(0, line.size() - host_end.size()) + "\n";
}

walk walk_on(pair_table* table, const std::string& start, std::uint32_t seed = RANDOM_SEED)
{
    unsigned char word[WORD_SIZE];
    put_slot(word, start);
    unsigned char text[TEXT_SIZE] = {0};
    seed_random(seed);
    static transcript out;
    out.fd = open("line", O_WRONLY | O_CREAT | O_TRUNC | OPEN_BINARY, 0666);
    EXPECT_GE(out.fd, 0);
    walk w;
    w.closed = generate_sentence(word, table, text, &out);
    w.out = line_written(&out);
    close(out.fd);
    EXPECT_LT(bounded_length(text, TEXT_SIZE), TEXT_SIZE);
    w.text = reinterpret_cast<const char*>(text);
    int n = bounded_length(word, WORD_SIZE);
    for (int k = n; k < WORD_SIZE; k++)
        EXPECT_EQ(word[k], 0) << "the slot is NUL after its word";
    w.last_word = std::string(reinterpret_cast<const char*>(word), static_cast<std::size_t>(n));
    return w;
}

// Each walk writes its line into a folder of its own test's.
class Walk : public WorkDir {};

walk run_walk(const entries& list, const std::string& start, std::uint32_t seed = RANDOM_SEED)
{
    auto table = make_table(list);
    return walk_on(table.get(), start, seed);
}

TEST_F(Walk, OneStepToTheFullStop)
{
    walk w = run_walk(SEED_TABLE, SASEYOU);
    EXPECT_EQ(w.out, SASEYOU + TEN + "\n");
    EXPECT_EQ(w.text, SASEYOU + TEN);
    EXPECT_EQ(w.last_word, TEN);
    EXPECT_FALSE(w.closed);
    // one draw of random_below(1), which took one value of the source
    EXPECT_EQ(next_random(), 28745);
}

TEST_F(Walk, TheWholeChain)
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

TEST_F(Walk, ADrawOfKTakesTheKthMatchInTableOrder)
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

TEST_F(Walk, ADeadEndJumpsToTheNextOfADrawnEntry)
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

TEST_F(Walk, AFullStopStartWordIsNotTested)
{
    int r = draws(RANDOM_SEED, {6})[0];
    walk w = run_walk(SEED_TABLE, TEN);
    std::vector<std::string> words = {JINKOU_MUNOU, WO, JINKOU_JINKAKU, NI, SHOUKA, SASEYOU, TEN};
    std::string expected = TEN;
    for (std::size_t k = static_cast<std::size_t>(r) + 1; k < words.size(); k++)
        expected += words[k];
    EXPECT_EQ(w.out, expected + "\n");
}

TEST_F(Walk, CommasDoNotEndTheWalkButAWordBeginningWithAStopDoes)
{
    walk w = run_walk(chain({KANJI, TOUTEN, COMMA, TEN + KANA}), KANJI);
    EXPECT_EQ(w.out, KANJI + TOUTEN + COMMA + TEN + KANA + "\n");
}

TEST_F(Walk, TheEmptyStartWordWritesNothingForItself)
{
    walk w = run_walk({{TEN, ""}, {"", KANJI}, {KANJI, MARU}}, "");
    EXPECT_EQ(w.out, KANJI + MARU + "\n");
}

// Distinct words of `bytes` bytes: kanji pairs, numbered by their second byte.
std::vector<std::string> distinct_words(int count, int bytes)
{
    std::vector<std::string> words;
    for (int w = 0; w < count; w++) {
        std::string word;
        for (int k = 0; k < bytes / 2; k++)
            word += std::string("\x88") + static_cast<char>(0x9F + w);
        words.push_back(word);
    }
    return words;
}

std::string joined(const std::vector<std::string>& words, std::size_t count)
{
    std::string s;
    for (std::size_t k = 0; k < count && k < words.size(); k++)
        s += words[k];
    return s;
}

TEST_F(Walk, TheTextKeepsWordsWhileTheyLeaveRoomForTheFullStop)
{
    const std::vector<std::string> w46 = distinct_words(15, 46);
    const std::string LONG_STOP = TEN + std::string(44, 'a');  // a full-stop word of 46 bytes
    auto words = [&](std::size_t count, std::vector<std::string> after) {
        std::vector<std::string> list(w46.begin(), w46.begin() + static_cast<long>(count));
        list.insert(list.end(), after.begin(), after.end());
        return list;
    };
    const struct {
        const char* name;
        std::vector<std::string> words;  // a chain from the first word to the full stop
        std::string kept;
    } cases[] = {
        {"510 bytes", words(11, {"ab", TEN}), joined(w46, 11) + "ab" + TEN},
        {"exactly 511 bytes", words(11, {"abc", TEN}), joined(w46, 11) + "abc" + TEN},
        {"512 bytes: the last word before the stop is left out", words(11, {"abcd", TEN}), joined(w46, 11) + TEN},
        {"a last word that exactly fills 511", words(11, {TEN + "abc"}), joined(w46, 11) + TEN + "abc"},
        {"a last word one byte too long keeps its mark", words(11, {TEN + "abcd"}), joined(w46, 11) + TEN},
        // 506 + 5 bytes would fill the buffer and leave no room for the full stop
        {"the last word before the stop would reach 511", words(11, {"abcde", TEN}), joined(w46, 11) + TEN},
        {"once a word does not fit, none after it does", words(15, {"ab", TEN}), joined(w46, 11) + TEN},
        {"a long last word that does not fit keeps its mark", words(11, {LONG_STOP}), joined(w46, 11) + TEN},
        {"a long last word that fits is kept whole", words(10, {LONG_STOP}), joined(w46, 10) + LONG_STOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        walk w = run_walk(chain(c.words), c.words[0]);
        EXPECT_EQ(w.out, joined(c.words, c.words.size()) + "\n");  // the printed line has every word
        EXPECT_EQ(w.text, c.kept);
        EXPECT_EQ(w.last_word, c.words.back());
    }
}

TEST_F(Walk, TheStepCapClosesAWalkThatCouldEndButDoesNot)
{
    // A dead end jumps to a drawn entry's `next`: the same dead end, but for
    // the last entry, whose `next` is a full stop. This seed (found by trying
    // seeds in turn) draws that entry in none of its first MAX_WALK_STEPS draws.
    const std::uint32_t seed = 1677065786;
    seed_random(seed);
    for (int k = 0; k < MAX_WALK_STEPS; k++)
        ASSERT_NE(random_below(MAX_PAIRS), MAX_PAIRS - 1) << "the fixture needs another seed";
    entries list(MAX_PAIRS - 1, {KANA, KANJI});
    list.emplace_back(KANA, TEN);
    walk w = run_walk(list, KANJI, seed);
    std::string all;
    for (int k = 0; k <= MAX_WALK_STEPS; k++)
        all += KANJI;
    EXPECT_EQ(w.out, all + TEN + "\n");
    EXPECT_TRUE(w.closed);
    EXPECT_EQ(w.text, all.substr(0, 127 * KANJI.size()) + TEN);  // 127 words of 4 bytes leave room for the mark
    EXPECT_EQ(w.last_word, TEN);
}

TEST_F(Walk, WithNoFullStopAnywhereTheWalkClosesAtOnce)
{
    walk w = run_walk({{KANJI, KANA}, {KANA, KANJI}}, KANJI);
    EXPECT_EQ(w.out, KANJI + TEN + "\n");
    EXPECT_EQ(w.text, KANJI + TEN);
    EXPECT_EQ(w.last_word, TEN);
    EXPECT_TRUE(w.closed);
}

TEST_F(Walk, AnEmptyTableClosesAtOnce)
{
    walk w = run_walk({}, JINKOU_CHINOU);
    EXPECT_EQ(w.out, JINKOU_CHINOU + TEN + "\n");
    EXPECT_TRUE(w.closed);
}

TEST_F(Walk, ALoopWithNoWayOutIsClosedWhenTheWalkEntersIt)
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
            ASSERT_TRUE(w.closed);
        } else {
            ended = true;
            ASSERT_EQ(w.out, JIKAN + MARU + "\n");
            ASSERT_FALSE(w.closed);
        }
    }
    EXPECT_TRUE(entered && ended);
}

TEST_F(Walk, ADeadEndCanStillReachAFullStopThroughAJump)
{
    // 漢字 is in no entry's prev: a jump can land on the entry whose next is 。.
    entries list = {{KANA, KANJI}, {JIKAN, MARU}};
    for (std::uint32_t n = 1; n < 20; n++) {
        walk w = run_walk(list, KANA, spread_seed(n));
        ASSERT_FALSE(w.closed);
        ASSERT_EQ(w.out.substr(0, KANA.size() + KANJI.size()), KANA + KANJI);
        ASSERT_EQ(w.out.substr(w.out.size() - 3), MARU + "\n");
    }
}

// One table, changed between walks in every way a table can change: the
// walk must follow the entries as they are, never what they were.
TEST_F(Walk, ATableThatChangesBetweenWalks)
{
    auto table = make_table({{KANJI, KANA}, {KANA, TEN}});
    EXPECT_EQ(walk_on(table.get(), KANJI).out, KANJI + KANA + TEN + "\n");

    fill_table(table.get(), {{KANJI, JIKAN}, {JIKAN, MARU}});  // same size, other words
    EXPECT_EQ(walk_on(table.get(), KANJI).out, KANJI + JIKAN + MARU + "\n");

    truncate_pairs(&table->entries, &table->words, 1);  // shrunk: no full stop is left
    walk shrunk = walk_on(table.get(), KANJI);
    EXPECT_EQ(shrunk.out, KANJI + TEN + "\n");
    EXPECT_TRUE(shrunk.closed);

    // grown again: 時間 goes on to a closed loop, or to 。
    ASSERT_TRUE(add_pair(&table->entries, &table->words, word_number(table.get(), JIKAN), word_number(table.get(), KANA)));
    ASSERT_TRUE(add_pair(&table->entries, &table->words, word_number(table.get(), KANA), word_number(table.get(), JIKAN)));
    EXPECT_TRUE(walk_on(table.get(), KANJI).closed);
    ASSERT_TRUE(add_pair(&table->entries, &table->words, word_number(table.get(), KANA), word_number(table.get(), MARU)));
    EXPECT_FALSE(walk_on(table.get(), KANJI).closed);
}

TEST(FullStop, FirstTwoBytes)
{
    const struct {
        std::string word;
        bool stop;
    } cases[] = {{TEN, true}, {MARU, true}, {TEN + KANA, true}, {COMMA, false}, {TOUTEN, false},
                 {"", false}, {"\x81", false}, {KANJI, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_full_stop(reinterpret_cast<const unsigned char*>(c.word.data()), static_cast<int>(c.word.size())),
                  c.stop)
            << c.word;
    }
}

}  // namespace
