// The entries of the pair table, and the index that the walk looks words up
// in: each word's entries, in table order, so that the k-th successor of a
// word is found without a scan and is exactly the one a scan would find.
#include "chattora/walk_index.h"

#include <cstring>

namespace {

// Every list laid out again, each just as long as it is, in word order,
// with the entries before `listed_entries`, which the lists count: the pool
// then has room to spare, however the lists grew and were cut.
void compact_lists(entry_table* t, int listed_entries)
{
    int used = 0;
    for (int w = 0; w < t->listed; w++) {
        t->list[w] = used;
        t->capacity[w] = t->successors[w];
        used += t->successors[w];
        t->successors[w] = 0;
    }
    for (int e = 0; e < listed_entries; e++) {
        int w = t->prev[e];
        t->pool[t->list[w] + t->successors[w]++] = static_cast<std::int16_t>(e);
    }
    t->pool_used = used;
}

// Every list made from nothing, in word order, each just as long as it is:
// for a table whose entries were all added at once.
void list_all(entry_table* t)
{
    int listed = 0;
    for (int e = 0; e < t->count; e++)
        listed = t->prev[e] >= listed ? t->prev[e] + 1 : listed;
    std::memset(t->successors, 0, sizeof(int) * static_cast<std::size_t>(listed));
    for (int e = 0; e < t->count; e++)
        t->successors[t->prev[e]]++;
    t->listed = listed;
    compact_lists(t, t->count);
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
        std::memcpy(t->pool + t->pool_used, t->pool + t->list[w], sizeof t->pool[0] * static_cast<std::size_t>(t->successors[w]));
        t->list[w] = t->pool_used;
        t->capacity[w] = size;
        t->pool_used += size;
    }
    t->pool[t->list[w] + t->successors[w]++] = static_cast<std::int16_t>(e);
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
    int from = t->count;
    if (append_pairs(t, words, prev, &next, 1) == 0)
        return false;
    list_entries(t, from);
    return true;
}

int append_pairs(entry_table* t, const word_store* words, int prev, const int* next, int count)
{
    const int from = t->count;
    int k = 0;
    if (prev == NO_WORD && count > 0) {
        prev = next[0];
        k = 1;
    }
    for (; k < count && t->count < MAX_PAIRS; k++) {
        t->prev[t->count] = static_cast<std::int16_t>(prev);
        t->next[t->count] = static_cast<std::int16_t>(next[k]);
        t->stop_entries += words->is_stop[next[k]] ? 1 : 0;
        t->count++;
        prev = next[k];
    }
    t->version++;
    return t->count - from;
}

void list_entries(entry_table* t, int from)
{
    if (from == 0) {  // a table of nothing but new entries: its lists in one pass
        list_all(t);
        return;
    }
    for (int e = from; e < t->count; e++) {
        if (!list_entry(t, t->prev[e], e)) {
            // After the compaction at most MAX_PAIRS places are in use, and a
            // list that doubles takes at most 2 * MAX_PAIRS more.
            static_assert(SUCCESSOR_POOL >= 3 * MAX_PAIRS, "a list always fits after a compaction");
            compact_lists(t, e);
            list_entry(t, t->prev[e], e);
        }
    }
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
