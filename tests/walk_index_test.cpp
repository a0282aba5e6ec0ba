// The pair table's words and index against a plain model that the tests
// keep beside it: the list of entries as they were added, searched the slow
// way. Whatever was done to the table, its answers must be the model's.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chattora/pair_table.h"
#include "chattora/sentence_walk.h"
#include "tests/sjis_text.h"

namespace {

using namespace sj;

const unsigned char* bytes_of(const std::string& word)
{
    return reinterpret_cast<const unsigned char*>(word.data());
}

int length_of(const std::string& word)
{
    return static_cast<int>(word.size());
}

// Word k: distinct for every k, of 1 to 12 bytes, none of them zero.
std::string numbered_word(int k)
{
    std::string word = "w" + std::to_string(k);
    return k % 3 == 0 ? word + std::string(static_cast<std::size_t>(k % 7), 'x') : word;
}

// The table and, beside it, its entries as plain pairs of word numbers.
struct model {
    std::unique_ptr<pair_table> table = std::make_unique<pair_table>();
    std::vector<std::pair<int, int>> entries;
    std::vector<bool> stop;  // by word number

    model() { clear_pair_table(table.get()); }

    int word(const std::string& w)
    {
        int n = intern_word(&table->words, bytes_of(w), length_of(w));
        if (n >= static_cast<int>(stop.size()))
            stop.resize(static_cast<std::size_t>(n) + 1);
        stop[static_cast<std::size_t>(n)] = is_full_stop(bytes_of(w), length_of(w));
        return n;
    }

    void add(int prev, int next)
    {
        ASSERT_TRUE(add_pair(&table->entries, &table->words, prev, next));
        entries.emplace_back(prev, next);
    }

    void truncate(int count)
    {
        truncate_pairs(&table->entries, &table->words, count);
        entries.resize(static_cast<std::size_t>(count));
    }

    std::vector<int> successors_of(int w) const
    {
        std::vector<int> found;
        for (const auto& e : entries) {
            if (e.first == w)
                found.push_back(e.second);
        }
        return found;
    }

    // Whether a walk at w can still reach a full stop: some step from it
    // leads, through successors, to a full-stop word or to a dead end, from
    // which a jump can land on any entry's `next`, a full stop among them.
    bool can_end(int w) const
    {
        bool any_stop = false;
        for (const auto& e : entries)
            any_stop = any_stop || stop[static_cast<std::size_t>(e.second)];
        if (!any_stop)
            return false;
        std::vector<bool> seen(stop.size());
        std::vector<int> queue = {w};
        for (std::size_t head = 0; head < queue.size(); head++) {
            std::vector<int> next = successors_of(queue[head]);
            if (next.empty())
                return true;  // a dead end, or the start word itself in no entry
            for (int v : next) {
                if (stop[static_cast<std::size_t>(v)])
                    return true;
                if (!seen[static_cast<std::size_t>(v)]) {
                    seen[static_cast<std::size_t>(v)] = true;
                    queue.push_back(v);
                }
            }
        }
        return false;
    }

    void expect_index_is_the_entries() const
    {
        for (int w = 0; w < static_cast<int>(stop.size()); w++) {
            std::vector<int> expected = successors_of(w);
            ASSERT_EQ(count_successors(&table->entries, w), static_cast<int>(expected.size())) << "word " << w;
            for (int k = 0; k < static_cast<int>(expected.size()); k++)
                ASSERT_EQ(successor(&table->entries, w, k), expected[static_cast<std::size_t>(k)]) << "word " << w;
        }
    }
};

bool reachable(model& m, int w)
{
    return can_reach_full_stop(&m.table->reach, &m.table->entries, &m.table->words, w);
}

// More words than the hash has slots: many slots hold several words, and
// each must still be told from the others by its bytes.
TEST(WalkIndex, WordsThatShareASlotAreToldApart)
{
    model m;
    for (int k = 0; k < MAX_WORDS; k++)
        ASSERT_EQ(m.word(numbered_word(k)), k);
    EXPECT_EQ(intern_word(&m.table->words, bytes_of("overflow"), 8), NO_WORD);  // the store is full
    for (int k = 0; k < MAX_WORDS; k++) {
        std::string w = numbered_word(k);
        ASSERT_EQ(find_word(&m.table->words, bytes_of(w), length_of(w)), k);
        ASSERT_EQ(intern_word(&m.table->words, bytes_of(w), length_of(w)), k);
        std::string absent = w + "z";
        ASSERT_EQ(find_word(&m.table->words, bytes_of(absent), length_of(absent)), NO_WORD);
    }
    // a prefix of a word is another word
    EXPECT_EQ(find_word(&m.table->words, bytes_of("w1"), 1), NO_WORD);
}

// A long chain of words, longer than any short search looks, so that only
// the pass over the whole table can answer; it must count a dead end at
// the chain's end as a way out, and a loop back into the chain as none.
TEST(WalkIndex, ReachabilityOverTheWholeTable)
{
    const int CHAIN = 6000;
    for (bool loops : {false, true}) {
        SCOPED_TRACE(loops ? "the chain loops back" : "the chain ends in a dead end");
        model m;
        std::vector<int> chain;
        for (int k = 0; k < CHAIN; k++)
            chain.push_back(m.word(numbered_word(k)));
        for (int k = 0; k + 1 < CHAIN; k++)
            m.add(chain[static_cast<std::size_t>(k)], chain[static_cast<std::size_t>(k) + 1]);
        int end = m.word(KANJI);  // in no entry's prev: a dead end
        m.add(chain.back(), loops ? chain.front() : end);
        m.add(m.word(KANA), m.word(TEN));  // a full stop elsewhere, for a jump to land on
        for (int w : {chain.front(), chain[CHAIN / 2], chain.back()}) {
            ASSERT_EQ(reachable(m, w), m.can_end(w));
            ASSERT_EQ(reachable(m, w), !loops);
        }
    }
}

// A word that could reach a full stop, asked again after the entry that led
// there was dropped by hand: now it cannot, and the answer says so.
TEST(WalkIndex, AnAnswerAfterAnEntryIsDroppedByHand)
{
    model m;
    int a = m.word(KANJI), b = m.word(KANA), stop = m.word(TEN);
    m.add(m.word(JINKOU), stop);  // a full stop elsewhere: dropping a's way to it is not dropping them all
    m.add(a, b);
    m.add(b, a);
    m.add(a, stop);
    ASSERT_TRUE(reachable(m, a));
    ASSERT_TRUE(reachable(m, b));
    m.truncate(3);  // a and b now only lead to each other
    EXPECT_EQ(reachable(m, a), m.can_end(a));
    EXPECT_FALSE(reachable(m, a));
    EXPECT_FALSE(reachable(m, b));
}

// A word that could end only through a dead end (whose walk jumps to any
// entry), asked again after that dead end gained an entry of its own, back
// into a loop with no way out: now it cannot. An entry that only adds a way
// leaves every "can" as it was.
TEST(WalkIndex, AnAnswerAfterADeadEndGainsAnEntry)
{
    model m;
    int a = m.word(KANJI), dead_end = m.word(KANA), stop = m.word(TEN);
    m.add(m.word(JINKOU), stop);
    m.add(a, dead_end);
    ASSERT_TRUE(reachable(m, a));
    m.add(m.word(SHOUKA), a);  // only another way in
    EXPECT_TRUE(reachable(m, a));
    m.add(dead_end, a);
    EXPECT_EQ(reachable(m, a), m.can_end(a));
    EXPECT_FALSE(reachable(m, a));
    EXPECT_FALSE(reachable(m, dead_end));
}

// Lists that grow long and are cut again, a different word's each time: the
// places they took add up to far more than the pool, and every list must
// still hold its entries, in table order.
TEST(WalkIndex, TheListsFitHoweverTheyGrowAndAreCut)
{
    model m;
    std::vector<int> words;
    for (int k = 0; k < 8; k++)
        words.push_back(m.word(numbered_word(k)));
    for (int round = 0; round < 8; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        m.truncate(round % 2 == 0 ? 0 : 100);
        while (static_cast<int>(m.entries.size()) < MAX_PAIRS - 1)
            m.add(words[static_cast<std::size_t>(round)], words[m.entries.size() % words.size()]);
        m.add(words[(static_cast<std::size_t>(round) + 1) % words.size()], words[0]);
        m.expect_index_is_the_entries();
    }
}

// Random tables changed again and again by hand, entries added and dropped:
// after every change the index and the reachability are those of the
// entries as they are now, never of what they were.
TEST(WalkIndex, TheIndexFollowsEveryChange)
{
    std::mt19937 rng(2026);
    model m;
    std::vector<int> words;
    for (int k = 0; k < 60; k++)
        words.push_back(m.word(numbered_word(k)));
    words.push_back(m.word(TEN));
    words.push_back(m.word(MARU));
    auto any_word = [&] { return words[rng() % words.size()]; };
    for (int step = 0; step < 400; step++) {
        int roll = static_cast<int>(rng() % 10);
        if (roll < 6 || m.entries.empty()) {
            for (int k = 0; k < 1 + static_cast<int>(rng() % 8); k++)
                m.add(any_word(), any_word());
        } else if (roll < 9) {
            m.truncate(static_cast<int>(rng() % (m.entries.size() + 1)));
        } else {
            m.truncate(0);
        }
        SCOPED_TRACE("step " + std::to_string(step));
        m.expect_index_is_the_entries();
        for (int w : words)
            ASSERT_EQ(reachable(m, w), m.can_end(w)) << "word " << w;
    }
}

}  // namespace
