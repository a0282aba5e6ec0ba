// The entries of the pair table, and each word's entries in table order.
#ifndef CHATTORA_WALK_INDEX_H
#define CHATTORA_WALK_INDEX_H

#include <cstdint>

#include "word_store.h"

constexpr int SUCCESSOR_POOL = 4 * MAX_PAIRS;  // room for every list twice over, while they double as they grow

struct entry_table {
    int count;                 // entries 0 to count - 1 are the model
    int prev[MAX_PAIRS];       // word numbers
    int next[MAX_PAIRS];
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
    int pool[SUCCESSOR_POOL];
};

// No entries.
void clear_entries(entry_table* entries);
// Appends the entry (prev, next) of two word numbers; false when the table is full.
bool add_pair(entry_table* entries, const word_store* words, int prev, int next);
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
