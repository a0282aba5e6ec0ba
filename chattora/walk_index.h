// The entries of the pair table, and each word's entries in table order.
#ifndef CHATTORA_WALK_INDEX_H
#define CHATTORA_WALK_INDEX_H

#include <cstdint>

#include "chattora/word_store.h"

constexpr int SUCCESSOR_POOL = 4 * MAX_PAIRS;  // room for every list twice over, while they double as they grow
static_assert(MAX_PAIRS <= 32767, "entry numbers fit 16 bits");

struct entry_table {
    int count;                 // entries 0 to count - 1 are the model
    // Word numbers and entry numbers in 16 bits (see word_store.h): half
    // the pages to touch.
    std::int16_t prev[MAX_PAIRS];
    std::int16_t next[MAX_PAIRS];
    int stop_entries;          // entries whose `next` is a full-stop word
    std::uint64_t version;     // moves on with every change of the entries
    std::uint64_t cuts;        // moves on with every change that drops entries
    // The entries whose `prev` is word w, in table order:
    // pool[list[w], list[w] + successors[w]), of capacity[w] places.
    int successors[MAX_WORDS];
    int list[MAX_WORDS];
    int capacity[MAX_WORDS];
    int listed;                // words 0 to listed - 1 may have a list
    int pool_used;
    std::int16_t pool[SUCCESSOR_POOL];
};

// No entries.
void clear_entries(entry_table* entries);
// Appends the entry (prev, next) of two word numbers; false when the table is full.
bool add_pair(entry_table* entries, const word_store* words, int prev, int next);
// Appends the entries of words read one after another, prev then next[0,
// count), as far as the table has room (no entry for the first when prev is
// NO_WORD); returns the number added. They are in no word's list until
// list_entries(entries, the count before them) puts them there, which
// must come before any look at the lists.
int append_pairs(entry_table* entries, const word_store* words, int prev, const int* next, int count);
void list_entries(entry_table* entries, int from);
// Drops the entries from `count` on; the words stay. Moves the version on
// even when there is nothing to drop.
void truncate_pairs(entry_table* entries, const word_store* words, int count);
// The number of entries whose `prev` is word w (0 for NO_WORD).
inline int count_successors(const entry_table* entries, int w)
{
    return w == NO_WORD || w >= entries->listed ? 0 : entries->successors[w];
}
// The k-th such entry, k from 0 in table order, and its next word.
inline int successor_entry(const entry_table* entries, int w, int k)
{
    return entries->pool[entries->list[w] + k];
}
inline int successor(const entry_table* entries, int w, int k)
{
    return entries->next[successor_entry(entries, w, k)];
}

#endif
