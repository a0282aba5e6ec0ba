// The entries of the pair table, and the index that the walk looks words up
// in: each word's entries, in table order, so that the k-th successor of a
// word is found without a scan and is exactly the one a scan would find.
#include <cstring>

#include "walk_index.h"

namespace {

// Puts entry e at the end of its word's list; a full list moves to a new
// place of twice its size at the end of the pool.
bool list_entry(entry_table* t, int w, int e)
{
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

void clear_entries(entry_table* t, int word_count)
{
    t->count = 0;
    t->pool_used = 0;
    t->stop_entries = 0;
    // Only the lists of words that were in use can hold anything: the rest
    // never had an entry since the table was made, and stay untouched.
    std::memset(t->successors, 0, sizeof(int) * static_cast<std::size_t>(word_count));
    std::memset(t->capacity, 0, sizeof(int) * static_cast<std::size_t>(word_count));
    t->version++;
}

bool add_pair(entry_table* t, const word_store* words, int prev, int next)
{
    if (t->count == MAX_PAIRS || !list_entry(t, prev, t->count))
        return false;
    t->prev[t->count] = prev;
    t->next[t->count] = next;
    t->stop_entries += words->is_stop[next] ? 1 : 0;
    t->count++;
    t->version++;
    return true;
}

void truncate_pairs(entry_table* t, const word_store* words, int count)
{
    if (t->count <= count)
        return;
    // The dropped entries are the last of their words' lists.
    while (t->count > count) {
        t->count--;
        t->successors[t->prev[t->count]]--;
        t->stop_entries -= words->is_stop[t->next[t->count]] ? 1 : 0;
    }
    t->version++;
}

int count_successors(const entry_table* t, int w)
{
    return w == NO_WORD ? 0 : t->successors[w];
}

int successor(const entry_table* t, int w, int k)
{
    return t->next[t->pool[t->list[w] + k]];
}
