// The pair table: the words of the model, each stored once, its entries as
// pairs of word numbers, and the index that the walk looks words up in.
//
// Words are found through a hash keyed afresh for every run, so no choice
// of words can make them collide on purpose; the key decides only where a
// word is kept, never which entry a draw picks, so the transcript does not
// depend on it.
#if defined(_WIN32)
#define _CRT_RAND_S  // before any header includes stdlib.h, which then declares rand_s
#include <stdlib.h>
#endif
#include <cstring>
#include <ctime>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "chattora.h"

namespace {

constexpr int HASH_BITS = 14;
static_assert(HASH_SLOTS == 1 << HASH_BITS, "the hash gives HASH_BITS bits");
constexpr int KEY_WORDS = WORD_SIZE / 4 + 1;

// A new key, from the system's source of randomness; from the clock and
// where the program was loaded, which also differ between runs, when there
// is none.
void random_key(std::uint64_t* key, int count)
{
#if defined(_WIN32)
    bool got = true;
    for (int k = 0; k < count && got; k++) {
        unsigned a = 0, b = 0;
        got = rand_s(&a) == 0 && rand_s(&b) == 0;
        key[k] = static_cast<std::uint64_t>(a) << 32 | b;
    }
#else
    static int source = -2;
    if (source == -2)
        source = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    std::size_t bytes = sizeof(std::uint64_t) * static_cast<std::size_t>(count);
    bool got = source >= 0 && read(source, key, bytes) == static_cast<ssize_t>(bytes);
#endif
    if (got)
        return;
    static const unsigned char here = 0;
    std::uint64_t seed = static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(std::clock()) << 32 ^
                         static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here));
    for (int k = 0; k < count; k++) {
        seed = seed * 0x9E3779B97F4A7C15u + 0x632BE59BD9B4E019u;
        key[k] = seed ^ seed >> 29;
    }
}

// The word's 8-byte pieces, zero-padded (a word holds no zero byte, so the
// padding tells every word apart), summed by the NH hash, whose 64-bit sum
// two given words share with a chance of about 2^-32 for a random key; a
// random odd multiplier then spreads the sum over the slots.
int hash_slot(const std::uint64_t* key, const unsigned char* bytes, int length)
{
    unsigned char padded[WORD_SIZE] = {0};
    std::memcpy(padded, bytes, static_cast<std::size_t>(length));
    std::uint64_t sum = 0;
    for (int k = 0; 8 * k < length; k++) {
        std::uint64_t piece;
        std::memcpy(&piece, padded + 8 * k, 8);
        std::uint32_t low = static_cast<std::uint32_t>(piece) + static_cast<std::uint32_t>(key[2 * k]);
        std::uint32_t high = static_cast<std::uint32_t>(piece >> 32) + static_cast<std::uint32_t>(key[2 * k + 1]);
        sum += static_cast<std::uint64_t>(low) * high;
    }
    return static_cast<int>((sum * (key[KEY_WORDS - 1] | 1)) >> (64 - HASH_BITS));
}

// The word of the slot's chain that is bytes[0, length), or NO_WORD.
int find_in_slot(const pair_table* t, int slot, const unsigned char* bytes, int length)
{
    for (int w = t->head[slot] - 1; w != NO_WORD; w = t->chain[w] - 1) {
        if (word_length(t, w) == length && std::memcmp(word_bytes(t, w), bytes, static_cast<std::size_t>(length)) == 0)
            return w;
    }
    return NO_WORD;
}

bool stop_bytes(const unsigned char* bytes, int length)
{
    return length >= 2 && bytes[0] == 0x81 && (bytes[1] == 0x44 || bytes[1] == 0x42);
}

// Puts entry e at the end of its word's list; a full list moves to a new
// place of twice its size at the end of the pool.
bool list_entry(pair_table* t, int w, int e)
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

// The entries changed: what was known of them no longer holds.
void changed(pair_table* t)
{
    t->version++;
    if (t->version == 0x7FFFFFFF) {  // before old versions could come round again
        std::memset(t->known, 0, sizeof t->known);
        t->version = 1;
        t->all_known = 0;
    }
    t->load_known = false;
}

// Works it out for every word at once. A dead end jumps to the `next` of any
// entry, so it can reach a full stop exactly when some `next` is one. From
// the words whose own entries lead to a full stop or a dead end, the marks
// spread backwards along the entries.
void find_all_reachable(pair_table* t)
{
    std::memset(t->can_end, 0, sizeof(bool) * static_cast<std::size_t>(t->word_count));
    std::memset(t->into_start, 0, sizeof(int) * static_cast<std::size_t>(t->word_count + 1));
    for (int e = 0; e < t->count; e++)
        t->into_start[t->next[e] + 1]++;
    for (int w = 0; w < t->word_count; w++)
        t->into_start[w + 1] += t->into_start[w];
    int tail = 0;
    for (int e = 0; e < t->count; e++) {
        int to = t->next[e];
        int from = t->prev[e];
        t->into[t->into_start[to]++] = from;  // each start moves to the next one's; put back below
        if ((t->is_stop[to] || t->successors[to] == 0) && !t->can_end[from]) {
            t->can_end[from] = true;
            t->queue[tail++] = from;
        }
    }
    for (int w = t->word_count; w > 0; w--)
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
    t->all_known = t->version;
}

constexpr int SEARCH_BUDGET = 4096;  // entries looked at before the search gives way to the whole
enum search_result { SEARCH_FOUND, SEARCH_NONE, SEARCH_TOO_LONG };

// Whether a full stop or a dead end lies ahead of word w (which has
// entries), going forwards through the words not yet known. When none
// does, none of the words on the way can end either.
search_result search_forward(pair_table* t, int w)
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
        for (int k = 0; k < t->successors[u]; k++) {
            int v = successor(t, u, k);
            bool known = t->known[v] == t->version;
            if (t->is_stop[v] || t->successors[v] == 0 || (known && t->can_end[v]))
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
        t->known[t->queue[k]] = t->version;
        t->can_end[t->queue[k]] = false;
    }
    return SEARCH_NONE;
}

}  // namespace

void clear_pair_table(pair_table* t)
{
    t->count = 0;
    t->word_count = 0;
    t->start[0] = 0;
    t->pool_used = 0;
    t->stop_entries = 0;
    changed(t);
    random_key(t->key, KEY_WORDS);
    std::memset(t->head, 0, sizeof t->head);
}

int find_word(const pair_table* t, const unsigned char* bytes, int length)
{
    return find_in_slot(t, hash_slot(t->key, bytes, length), bytes, length);
}

int intern_word(pair_table* t, const unsigned char* bytes, int length)
{
    int slot = hash_slot(t->key, bytes, length);
    int found = find_in_slot(t, slot, bytes, length);
    if (found != NO_WORD)
        return found;
    if (t->word_count == MAX_WORDS)
        return NO_WORD;
    int w = t->word_count++;
    std::memcpy(t->bytes + t->start[w], bytes, static_cast<std::size_t>(length));
    t->start[w + 1] = t->start[w] + length;
    t->is_stop[w] = stop_bytes(bytes, length);
    t->successors[w] = 0;
    t->capacity[w] = 0;
    t->chain[w] = t->head[slot];
    t->head[slot] = w + 1;
    return w;
}

bool add_pair(pair_table* t, int prev, int next)
{
    if (t->count == MAX_PAIRS || !list_entry(t, prev, t->count))
        return false;
    t->prev[t->count] = prev;
    t->next[t->count] = next;
    t->stop_entries += t->is_stop[next] ? 1 : 0;
    t->count++;
    changed(t);
    return true;
}

void truncate_pairs(pair_table* t, int count)
{
    // The dropped entries are the last of their words' lists.
    while (t->count > count) {
        t->count--;
        t->successors[t->prev[t->count]]--;
        t->stop_entries -= t->is_stop[t->next[t->count]] ? 1 : 0;
        changed(t);
    }
}

int count_successors(const pair_table* t, int w)
{
    return w == NO_WORD ? 0 : t->successors[w];
}

int successor(const pair_table* t, int w, int k)
{
    return t->next[t->pool[t->list[w] + k]];
}

bool can_reach_full_stop(pair_table* t, int w)
{
    if (t->stop_entries == 0)
        return false;
    if (count_successors(t, w) == 0)
        return true;
    if (t->all_known != t->version && t->known[w] != t->version) {
        search_result found = search_forward(t, w);
        if (found == SEARCH_TOO_LONG) {
            find_all_reachable(t);
        } else if (found == SEARCH_FOUND) {
            t->known[w] = t->version;
            t->can_end[w] = true;
        }
    }
    return t->can_end[w];
}
