// From which words a walk can still reach a full stop, so that no walk runs
// forever: one pass over the whole table, bounded by its entries and words,
// whatever the corpus holds, and taken again only when the entries have
// changed in a way that can turn a "can" into a "cannot".
#include "chattora/reachability.h"

#include <cstring>

namespace {

// A dead end jumps to the `next` of any entry, so it can reach a full stop
// exactly when some `next` is one. From the words whose own entries lead to
// a full stop or a dead end, the marks spread backwards along the entries.
void find_all_reachable(reachability* t, const entry_table* entries, const word_store* words)
{
    // Plain locals: the compiler need not reload them after every store.
    const int word_count = words->count;
    const int count = entries->count;
    const std::int16_t* prev = entries->prev;
    const std::int16_t* next = entries->next;
    const bool* is_stop = words->is_stop;
    bool* can_end = t->can_end;
    int* into_start = t->into_start;
    std::int16_t* into = t->into;
    std::int16_t* queue = t->queue;

    std::memset(can_end, 0, sizeof(bool) * static_cast<std::size_t>(word_count));
    std::memset(into_start, 0, sizeof(int) * static_cast<std::size_t>(word_count + 1));
    for (int e = 0; e < count; e++)
        into_start[next[e] + 1]++;
    for (int w = 0; w < word_count; w++)
        into_start[w + 1] += into_start[w];
    int tail = 0;
    for (int e = 0; e < count; e++) {
        int to = next[e];
        int from = prev[e];
        into[into_start[to]++] = prev[e];  // each start moves to the next one's; put back below
        if ((is_stop[to] || count_successors(entries, to) == 0) && !can_end[from]) {
            can_end[from] = true;
            queue[tail++] = prev[e];
        }
    }
    for (int w = word_count; w > 0; w--)
        into_start[w] = into_start[w - 1];
    into_start[0] = 0;

    for (int head = 0; head < tail; head++) {
        int w = queue[head];
        for (int k = into_start[w]; k < into_start[w + 1]; k++) {
            int from = into[k];
            if (!can_end[from]) {
                can_end[from] = true;
                queue[tail++] = into[k];
            }
        }
    }
    t->version = entries->version;
    t->cuts = entries->cuts;
    t->drops = words->drops;
    t->entries_then = t->looked_at = entries->count;
    t->words_then = words->count;
    t->only_grown = true;
}

// Whether every change since the pass added entries, none of them starting
// at a word that was then a dead end: a word of the pass whose first entry
// now is one added since.
bool only_grown_since(reachability* t, const entry_table* entries, const word_store* words)
{
    if (entries->cuts != t->cuts || words->drops != t->drops) {
        t->only_grown = false;
        return false;
    }
    for (; t->only_grown && t->looked_at < entries->count; t->looked_at++) {
        int w = entries->prev[t->looked_at];
        t->only_grown = w >= t->words_then || successor_entry(entries, w, 0) < t->entries_then;
    }
    return t->only_grown;
}

}  // namespace

bool can_reach_full_stop(reachability* t, const entry_table* entries, const word_store* words, int w)
{
    if (entries->stop_entries == 0)
        return false;
    if (count_successors(entries, w) == 0)
        return true;
    if (t->version == 0)
        find_all_reachable(t, entries, words);
    if (t->version == entries->version)
        return t->can_end[w];
    if (!(only_grown_since(t, entries, words) && w < t->words_then && t->can_end[w]))
        find_all_reachable(t, entries, words);
    return t->can_end[w];
}
