// The entries of the pair table, and the index that the walk looks words up
// in: each word's entries, in table order, so that the k-th successor of a
// word is found without a scan and is exactly the one a scan would find.
#include "walk_index.h"

#include <cstring>

namespace {

// Every list laid out again, each just as long as it is, in word order:
// the pool then has room to spare, however the lists grew and were cut.
void compact_lists(entry_table* t)
{
    int used = 0;
    for (int w = 0; w < t->listed; w++) {
        t->list[w] = used;
        t->capacity[w] = t->successors[w];
        used += t->successors[w];
        t->successors[w] = 0;
    }
    for (int e = 0; e < t->count; e++) {
        int w = t->prev[e];
        t->pool[t->list[w] + t->successors[w]++] = e;
    }
    t->pool_used = used;
}

// Puts entry e at the end of its word's list; a full list moves to a new
// place of twice its size at the end of the pool.
bool list_entry(entry_table* t, int w, int e)
{
    for (; t->listed <= w; t->listed++) {
        t->successors[t->listed] = 0;
        t->capacity[t->listed] = 0;
    }
    if (t->successors[w] == t->capacity[w]) {
        int size = t->capacity[w] == 0 ? 2 : 2 * t->capacity[w];
        if (t->pool_used + size > SUCCESSOR_POOL)
            return false;
        std::memcpy(t->pool + t->pool_used, t->pool + t->list[w], sizeof(int) * static_cast<std::size_t>(t->successors[w]));
        t->list[w] = t->pool_used;
        t->capacity[w] = size;
        t->pool_used += size;
    }
    t->pool[t->list[w] + t->successors[w]++] = e;
    return true;
}

}  // namespace

void clear_entries(entry_table* t)
{
    t->count = 0;
    t->listed = 0;
    t->pool_used = 0;
    t->stop_entries = 0;
    t->version++;
    t->cuts++;
}

bool add_pair(entry_table* t, const word_store* words, int prev, int next)
{
    if (t->count == MAX_PAIRS)
        return false;
    if (!list_entry(t, prev, t->count)) {
        // After the compaction at most MAX_PAIRS places are in use, and a
        // list that doubles takes at most 2 * MAX_PAIRS more.
        static_assert(SUCCESSOR_POOL >= 3 * MAX_PAIRS, "a list always fits after a compaction");
        compact_lists(t);
        list_entry(t, prev, t->count);
    }
    t->prev[t->count] = prev;
    t->next[t->count] = next;
    t->stop_entries += words->is_stop[next] ? 1 : 0;
    t->count++;
    t->version++;
    return true;
}

void truncate_pairs(entry_table* t, const word_store* words, int count)
{
    // The dropped entries are the last of their words' lists.
    if (t->count > count)
        t->cuts++;
    while (t->count > count) {
        t->count--;
        t->successors[t->prev[t->count]]--;
        t->stop_entries -= words->is_stop[t->next[t->count]] ? 1 : 0;
    }
    t->version++;
}
