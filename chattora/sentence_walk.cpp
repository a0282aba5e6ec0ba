// One utterance: a walk from the start word to a successor drawn from the
// pair table, again and again, until a full-stop word.
//
// The successors of a word are the `next` of every entry whose `prev` is the
// word, in table order; a word that is no entry's `prev` is followed by the
// `next` of a randomly drawn entry. An index of each word's entries, built
// once for each table, finds them without scanning the table, and the walk
// draws exactly the entry that a scan would find. The index also knows from
// which words a full stop can still be reached, so that no walk runs forever.
#include <cstring>

#include "chattora.h"

namespace {

// 警告　文が終わらないので打ち切ります
const char ENDLESS_WARNING[] =
    "\x8C\x78\x8D\x90\x81\x40\x95\xB6\x82\xAA\x8F\x49\x82\xED\x82\xE7\x82\xC8\x82\xA2"
    "\x82\xCC\x82\xC5\x91\xC5\x82\xBF\x90\xD8\x82\xE8\x82\xDC\x82\xB7\n";
const unsigned char CLOSING_WORD[WORD_SIZE] = {0x81, 0x44};  // ．

constexpr int HASH_SLOTS = 16384;  // a power of two, over 1.6 times MAX_PAIRS
constexpr int NO_GROUP = -1;

// One place of the hash table of words: empty unless its stamp is the
// current one, so that a new index needs no clearing.
struct hash_slot {
    unsigned stamp;
    std::uint32_t hash;
    int group;
    int entry;  // an entry whose `prev` is the group's word
};

// The distinct `prev` words of the table, each a group of its entries.
struct successor_index {
    hash_slot slots[HASH_SLOTS];
    unsigned stamp;
    int group_count;
    int group_start[MAX_PAIRS + 1];  // the group's entries are members[start[g], start[g + 1])
    int members[MAX_PAIRS];          // entry numbers, in table order within each group
    int entry_group[MAX_PAIRS];      // the group of each entry's `prev`
    // From which words a full stop can still be reached.
    bool full_stop_anywhere;         // some entry's `next` is a full-stop word
    bool can_end[MAX_PAIRS];         // by group
    // Work space for finding them.
    int next_group[MAX_PAIRS];       // the group of each entry's `next`, or NO_GROUP
    int before_start[MAX_PAIRS + 1]; // groups with an entry leading into group g
    int before[MAX_PAIRS];
    int fill[MAX_PAIRS];
    int queue[MAX_PAIRS];
    // The table that the index was built from. Once the corpus file is past
    // the pair limit every load gives the same table, and the index stands.
    int indexed_count;
    word_pair indexed[MAX_PAIRS];
};

successor_index idx;

// Slots hold their word and then NUL to the end, as the loader leaves them,
// so two words are equal exactly when their whole slots are, and a slot can
// be compared and hashed as six 8-byte words.
constexpr int SLOT_WORDS = WORD_SIZE / 8;

inline std::uint64_t slot_word(const unsigned char* slot, int k)
{
    std::uint64_t w;
    std::memcpy(&w, slot + 8 * k, 8);
    return w;
}

bool same_word(const unsigned char* a, const unsigned char* b)
{
    std::uint64_t differ = 0;
    for (int k = 0; k < SLOT_WORDS; k++)
        differ |= slot_word(a, k) ^ slot_word(b, k);
    return differ == 0;
}

std::uint32_t hash_word(const unsigned char* slot)
{
    std::uint64_t h = 0;
    for (int k = 0; k < SLOT_WORDS; k++)
        h = (h ^ slot_word(slot, k)) * 0x9E3779B97F4A7C15u;
    return static_cast<std::uint32_t>(h >> 32);
}

// The slot where the word with this hash is, or the empty slot where it would go.
hash_slot* find_slot(const word_pair* table, const unsigned char* word, std::uint32_t hash)
{
    int at = static_cast<int>(hash & (HASH_SLOTS - 1));
    for (;;) {
        hash_slot* slot = &idx.slots[at];
        if (slot->stamp != idx.stamp || (slot->hash == hash && same_word(table[slot->entry].prev, word)))
            return slot;
        at = (at + 1) & (HASH_SLOTS - 1);
    }
}

int find_group(const word_pair* table, const unsigned char* word)
{
    const hash_slot* slot = find_slot(table, word, hash_word(word));
    return slot->stamp == idx.stamp ? slot->group : NO_GROUP;
}

// Lists the entries of each distinct `prev` word, in table order.
void group_entries(const word_pair* table, int count)
{
    idx.stamp++;
    if (idx.stamp == 0) {  // after 2^32 indexes the old stamps could match again
        std::memset(idx.slots, 0, sizeof idx.slots);
        idx.stamp = 1;
    }
    idx.group_count = 0;
    for (int e = 0; e < count; e++) {
        std::uint32_t hash = hash_word(table[e].prev);
        hash_slot* slot = find_slot(table, table[e].prev, hash);
        if (slot->stamp != idx.stamp) {
            *slot = {idx.stamp, hash, idx.group_count, e};
            idx.fill[idx.group_count] = 0;
            idx.group_count++;
        }
        idx.entry_group[e] = slot->group;
        idx.fill[slot->group]++;
    }
    idx.group_start[0] = 0;
    for (int g = 0; g < idx.group_count; g++) {
        idx.group_start[g + 1] = idx.group_start[g] + idx.fill[g];
        idx.fill[g] = idx.group_start[g];
    }
    for (int e = 0; e < count; e++)
        idx.members[idx.fill[idx.entry_group[e]]++] = e;
}

// Marks the groups from whose word a full stop can be reached. A dead-end
// word can jump to any entry's `next`, so it reaches a full stop exactly
// when some `next` is one; from there the marks spread backwards along the
// entries.
void mark_reachable(const word_pair* table, int count)
{
    std::memset(idx.can_end, 0, sizeof(bool) * static_cast<std::size_t>(idx.group_count));
    for (int g = 0; g <= idx.group_count; g++)
        idx.before_start[g] = 0;
    idx.full_stop_anywhere = false;
    for (int e = 0; e < count; e++) {
        if (is_full_stop(table[e].next)) {
            idx.full_stop_anywhere = true;
            idx.next_group[e] = NO_GROUP;
            continue;
        }
        // In a loaded table an entry's `next` is the next entry's `prev`.
        bool chained = e + 1 < count && same_word(table[e].next, table[e + 1].prev);
        idx.next_group[e] = chained ? idx.entry_group[e + 1] : find_group(table, table[e].next);
        if (idx.next_group[e] != NO_GROUP)
            idx.before_start[idx.next_group[e] + 1]++;
    }
    if (!idx.full_stop_anywhere)
        return;

    for (int g = 0; g < idx.group_count; g++) {
        idx.before_start[g + 1] += idx.before_start[g];
        idx.fill[g] = idx.before_start[g];
    }
    for (int e = 0; e < count; e++) {
        if (idx.next_group[e] != NO_GROUP)
            idx.before[idx.fill[idx.next_group[e]]++] = idx.entry_group[e];
    }

    // A full stop or a dead end right after a group's word ends it.
    int head = 0;
    int tail = 0;
    for (int e = 0; e < count; e++) {
        int g = idx.entry_group[e];
        if (idx.next_group[e] == NO_GROUP && !idx.can_end[g]) {
            idx.can_end[g] = true;
            idx.queue[tail++] = g;
        }
    }
    while (head < tail) {
        int g = idx.queue[head++];
        for (int k = idx.before_start[g]; k < idx.before_start[g + 1]; k++) {
            int from = idx.before[k];
            if (!idx.can_end[from]) {
                idx.can_end[from] = true;
                idx.queue[tail++] = from;
            }
        }
    }
}

// The word's number of successors; its group, or NO_GROUP, in *group.
int count_successors(const word_pair* table, const unsigned char* word, int* group)
{
    *group = find_group(table, word);
    return *group == NO_GROUP ? 0 : idx.group_start[*group + 1] - idx.group_start[*group];
}

// The k-th entry (from 0, in table order) whose `prev` is the word.
void pick_successor(unsigned char* word, const word_pair* table, int group, int n)
{
    int k = random_below(n);
    std::memcpy(word, table[idx.members[idx.group_start[group] + k]].next, WORD_SIZE);
}

void pick_random_next(unsigned char* word, const word_pair* table, int count)
{
    int r = random_below(count);
    std::memcpy(word, table[r].next, WORD_SIZE);
}

bool can_reach_full_stop(int group)
{
    return group == NO_GROUP ? idx.full_stop_anywhere : idx.can_end[group];
}

void put_word(const unsigned char* word)
{
    std::fwrite(word, 1, static_cast<std::size_t>(bounded_length(word, WORD_SIZE)), stdout);
}

// The text buffer takes each word while the whole word fits; from the first
// one that does not, it takes no more.
void keep_word(unsigned char* text, int* length, bool* full, const unsigned char* word)
{
    int n = bounded_length(word, WORD_SIZE);
    if (*full || *length + n > TEXT_SIZE - 1) {
        *full = true;
        return;
    }
    std::memcpy(text + *length, word, static_cast<std::size_t>(n));
    *length += n;
    text[*length] = 0;
}

// Builds the index for the table, unless it was built for these very entries.
void index_table(const word_pair* table, int count)
{
    std::size_t bytes = sizeof(word_pair) * static_cast<std::size_t>(count);
    if (idx.stamp != 0 && count == idx.indexed_count && std::memcmp(idx.indexed, table, bytes) == 0)
        return;
    group_entries(table, count);
    mark_reachable(table, count);
    std::memcpy(idx.indexed, table, bytes);
    idx.indexed_count = count;
}

}  // namespace

bool is_full_stop(const unsigned char* word)
{
    return word[0] == 0x81 && (word[1] == 0x44 || word[1] == 0x42);
}

void generate_sentence(unsigned char* word, const word_pair* table, int count, unsigned char* text)
{
    index_table(table, count);

    int word_length = bounded_length(word, WORD_SIZE - 1);
    std::memset(word + word_length, 0, static_cast<std::size_t>(WORD_SIZE - word_length));

    int length = bounded_length(text, TEXT_SIZE - 1);
    text[length] = 0;
    bool full = false;
    put_word(word);
    keep_word(text, &length, &full, word);
    for (int steps = 0;; steps++) {
        int group = NO_GROUP;
        int n = count_successors(table, word, &group);
        if (!can_reach_full_stop(group) || steps == MAX_WALK_STEPS) {
            std::fputs(ENDLESS_WARNING, stderr);
            std::memcpy(word, CLOSING_WORD, WORD_SIZE);
            put_word(word);
            keep_word(text, &length, &full, word);
            break;
        }
        if (n > 0)
            pick_successor(word, table, group, n);
        else
            pick_random_next(word, table, count);
        put_word(word);
        keep_word(text, &length, &full, word);
        if (is_full_stop(word))
            break;
    }
    std::putc('\n', stdout);
}
