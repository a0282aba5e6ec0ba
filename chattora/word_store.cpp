// The words of the model, each stored once and named by a number, and the
// hash that finds them.
//
// The hash is keyed afresh for every run, so no choice of words can make
// them collide on purpose; the key decides only where a word is kept, never
// its number, so the transcript does not depend on it.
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

#include "word_store.h"

namespace {

constexpr int HASH_BITS = 14;
static_assert(HASH_SLOTS == 1 << HASH_BITS, "the hash gives HASH_BITS bits");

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
    std::uint64_t sum = 0;
    for (int k = 0; 8 * k < length; k++) {
        std::uint64_t piece = 0;
        int n = length - 8 * k < 8 ? length - 8 * k : 8;
        std::memcpy(&piece, bytes + 8 * k, static_cast<std::size_t>(n));
        std::uint32_t low = static_cast<std::uint32_t>(piece) + static_cast<std::uint32_t>(key[2 * k]);
        std::uint32_t high = static_cast<std::uint32_t>(piece >> 32) + static_cast<std::uint32_t>(key[2 * k + 1]);
        sum += static_cast<std::uint64_t>(low) * high;
    }
    return static_cast<int>((sum * (key[HASH_KEY_WORDS - 1] | 1)) >> (64 - HASH_BITS));
}

// The word of the slot's chain that is bytes[0, length), or NO_WORD.
int find_in_slot(const word_store* t, int slot, const unsigned char* bytes, int length)
{
    for (int w = t->head[slot]; w != NO_WORD; w = t->chain[w]) {
        if (word_length(t, w) == length && std::memcmp(word_bytes(t, w), bytes, static_cast<std::size_t>(length)) == 0)
            return w;
    }
    return NO_WORD;
}

}  // namespace

bool is_full_stop(const unsigned char* word, int length)
{
    return length >= 2 && is_full_stop_pair(word[0], word[1]);
}

void clear_words(word_store* t)
{
    t->count = 0;
    t->drops++;
    t->start[0] = 0;
    random_key(t->key, HASH_KEY_WORDS);
    std::memset(t->head, 0xFF, sizeof t->head);  // every slot NO_WORD
    static_assert(NO_WORD == -1, "a slot of bytes 0xFF holds NO_WORD");
}

int find_word(const word_store* t, const unsigned char* bytes, int length)
{
    return find_in_slot(t, hash_slot(t->key, bytes, length), bytes, length);
}

int intern_word(word_store* t, const unsigned char* bytes, int length)
{
    int slot = hash_slot(t->key, bytes, length);
    int found = find_in_slot(t, slot, bytes, length);
    if (found != NO_WORD)
        return found;
    if (t->count == MAX_WORDS)
        return NO_WORD;
    int w = t->count++;
    std::memcpy(t->bytes + t->start[w], bytes, static_cast<std::size_t>(length));
    t->start[w + 1] = t->start[w] + length;
    t->is_stop[w] = is_full_stop(bytes, length);
    t->chain[w] = t->head[slot];
    t->slot[w] = slot;
    t->head[slot] = w;
    return w;
}

void truncate_words(word_store* t, int count)
{
    // The newest word of all is the newest of its slot, and so on down.
    if (t->count > count)
        t->drops++;
    for (; t->count > count; t->count--)
        t->head[t->slot[t->count - 1]] = t->chain[t->count - 1];
}
