// The entries of the pair table, and each word's entries in table order.
#ifndef CHATTORA_WALK_INDEX_H
#define CHATTORA_WALK_INDEX_H

#include <cstdint>

#include "word_store.h"

constexpr int SUCCESSOR_POOL = 4 * MAX_PAIRS;  // lists that double as they grow use under 4 places an entry

struct entry_table {
    int count;                 // entries 0 to count - 1 are the model
    int prev[MAX_PAIRS];       // word numbers
    int next[MAX_PAIRS];
    int stop_entries;          // entries whose `next` is a full-stop word
    std::uint64_t version;     // moves on with every change of the entries
    // The entries whose `prev` is word w, in table order:
    // pool[list[w], list[w] + successors[w]).
    int successors[MAX_WORDS];
    int list[MAX_WORDS];
    int capacity[MAX_WORDS];
    int pool_used;
    int pool[SUCCESSOR_POOL];
};

// No entries; word_count words of the store may have had some.
void clear_entries(entry_table* entries, int word_count);
// Appends the entry (prev, next) of two word numbers; false when the table is full.
bool add_pair(entry_table* entries, const word_store* words, int prev, int next);
// Drops the entries from `count` on; the words stay.
void truncate_pairs(entry_table* entries, const word_store* words, int count);
// The number of entries whose `prev` is word w (0 for NO_WORD).
int count_successors(const entry_table* entries, int w);
// The next word of the k-th such entry, k from 0 in table order.
int successor(const entry_table* entries, int w, int k);

#endif
