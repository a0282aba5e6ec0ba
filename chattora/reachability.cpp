// From which words a walk can still reach a full stop, so that no walk runs
// forever. The answers hold for one version of the entries: each word the
// walk meets is looked at once, by a short search forward, and only a
// search that runs long works it out for all words at once.
#include <cstring>

#include "reachability.h"

namespace {

// Works it out for every word at once. A dead end jumps to the `next` of any
// entry, so it can reach a full stop exactly when some `next` is one. From
// the words whose own entries lead to a full stop or a dead end, the marks
// spread backwards along the entries.
void find_all_reachable(reachability* t, const entry_table* entries, const word_store* words)
{
    std::memset(t->can_end, 0, sizeof(bool) * static_cast<std::size_t>(words->count));
    std::memset(t->into_start, 0, sizeof(int) * static_cast<std::size_t>(words->count + 1));
    for (int e = 0; e < entries->count; e++)
        t->into_start[entries->next[e] + 1]++;
    for (int w = 0; w < words->count; w++)
        t->into_start[w + 1] += t->into_start[w];
    int tail = 0;
    for (int e = 0; e < entries->count; e++) {
        int to = entries->next[e];
        int from = entries->prev[e];
        t->into[t->into_start[to]++] = from;  // each start moves to the next one's; put back below
        if ((words->is_stop[to] || entries->successors[to] == 0) && !t->can_end[from]) {
            t->can_end[from] = true;
            t->queue[tail++] = from;
        }
    }
    for (int w = words->count; w > 0; w--)
        t->into_start[w] = t->into_start[w - 1];
    t->into_start[0] = 0;

    for (int head = 0; head < tail; head++) {
        int w = t->queue[head];
        for (int k = t->into_start[w]; k < t->into_start[w + 1]; k++) {
            int from = t->into[k];
            if (!t->can_end[from]) {
                t->can_end[from] = true;
                t->queue[tail++] = from;
            }
        }
    }
    t->all_known = entries->version;
}

constexpr int SEARCH_BUDGET = 4096;  // entries looked at before the search gives way to the whole
enum search_result { SEARCH_FOUND, SEARCH_NONE, SEARCH_TOO_LONG };

// Whether a full stop or a dead end lies ahead of word w (which has
// entries), going forwards through the words not yet known. When none
// does, none of the words on the way can end either.
search_result search_forward(reachability* t, const entry_table* entries, const word_store* words, int w)
{
    if (++t->search_count == 0x7FFFFFFF) {
        std::memset(t->searched, 0, sizeof t->searched);
        t->search_count = 1;
    }
    int id = t->search_count;
    t->searched[w] = id;
    t->queue[0] = w;
    int tail = 1;
    int looked = 0;
    for (int head = 0; head < tail; head++) {
        int u = t->queue[head];
        for (int k = 0; k < entries->successors[u]; k++) {
            int v = successor(entries, u, k);
            bool known = t->known[v] == entries->version;
            if (words->is_stop[v] || entries->successors[v] == 0 || (known && t->can_end[v]))
                return SEARCH_FOUND;
            if (++looked > SEARCH_BUDGET)
                return SEARCH_TOO_LONG;
            if (!known && t->searched[v] != id) {
                t->searched[v] = id;
                t->queue[tail++] = v;
            }
        }
    }
    for (int k = 0; k < tail; k++) {
        t->known[t->queue[k]] = entries->version;
        t->can_end[t->queue[k]] = false;
    }
    return SEARCH_NONE;
}

}  // namespace

bool can_reach_full_stop(reachability* t, const entry_table* entries, const word_store* words, int w)
{
    if (entries->stop_entries == 0)
        return false;
    if (count_successors(entries, w) == 0)
        return true;
    if (t->all_known != entries->version && t->known[w] != entries->version) {
        search_result found = search_forward(t, entries, words, w);
        if (found == SEARCH_TOO_LONG) {
            find_all_reachable(t, entries, words);
        } else if (found == SEARCH_FOUND) {
            t->known[w] = entries->version;
            t->can_end[w] = true;
        }
    }
    return t->can_end[w];
}
