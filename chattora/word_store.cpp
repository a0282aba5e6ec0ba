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

#include "chattora/word_store.h"

#include "simd/byte_words.h"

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

// The bytes of a last piece of n bytes, 0 to 8, the first in the low bits.
constexpr std::uint64_t LAST_PIECE_MASK[9] = {
    0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, ~std::uint64_t{0}};

// A word is looked up by its 8-byte pieces (one, empty, for the empty
// word), each read whole from a source that has the bytes past the word,
// which are zeroed.
inline int pieces_of(int length)
{
    return length <= 8 ? 1 : (length + 7) / 8;
}

inline std::uint64_t piece(const unsigned char* bytes, int i, int length)
{
    std::uint64_t w = load_first_low(bytes + 8 * i);
    int left = length - 8 * i;
    return left >= 8 ? w : w & LAST_PIECE_MASK[left];
}

// The pieces summed by the NH hash, whose 64-bit sum two given words share
// with a chance of about 2^-32 for a random key; a random odd multiplier
// then spreads the sum over the slots.
inline std::uint64_t nh_term(const std::uint64_t* key, int i, std::uint64_t p)
{
    std::uint32_t low = static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(key[2 * i]);
    std::uint32_t high = static_cast<std::uint32_t>(p >> 32) + static_cast<std::uint32_t>(key[2 * i + 1]);
    return static_cast<std::uint64_t>(low) * high;
}

inline int hash_slot(const std::uint64_t* key, const unsigned char* bytes, int length)
{
    std::uint64_t sum = nh_term(key, 0, piece(bytes, 0, length));
    for (int i = 1; i < pieces_of(length); i++)
        sum += nh_term(key, i, piece(bytes, i, length));
    return static_cast<int>((sum * (key[HASH_KEY_WORDS - 1] | 1)) >> (64 - HASH_BITS));
}

inline bool same_word(const word_store* t, int w, const unsigned char* bytes, int length)
{
    if (word_length(t, w) != length)
        return false;
    const unsigned char* stored = word_bytes(t, w);  // the store has WORD_SIZE bytes past its last word
    for (int i = 0; i < pieces_of(length); i++) {
        if (piece(stored, i, length) != piece(bytes, i, length))
            return false;
    }
    return true;
}

// The word of the slot's chain that is bytes[0, length), or NO_WORD.
inline int find_in_slot(const word_store* t, int slot, const unsigned char* bytes, int length)
{
    int w = t->head[slot];
    if (length <= 8) {  // most words, in one piece: the same, straight
        const std::uint64_t p = piece(bytes, 0, length);
        while (w != NO_WORD && (word_length(t, w) != length || piece(word_bytes(t, w), 0, length) != p))
            w = t->chain[w];
        return w;
    }
    while (w != NO_WORD && !same_word(t, w, bytes, length))
        w = t->chain[w];
    return w;
}

// The word copied where eight bytes at a time may be read past it.
struct padded_word {
    unsigned char bytes[WORD_SIZE];
};

padded_word padded(const unsigned char* bytes, int length)
{
    padded_word p = {};
    std::memcpy(p.bytes, bytes, static_cast<std::size_t>(length));
    return p;
}

// A word of a buffer that holds WORD_SIZE bytes from its start, which are
// read and copied whole: its number, added when it is new; NO_WORD when
// there is no room for it. Inlined into the loop of intern_read_words.
inline int intern_whole(word_store* t, const unsigned char* bytes, int length)
{
    const int slot = hash_slot(t->key, bytes, length);
    int found = find_in_slot(t, slot, bytes, length);
    if (found != NO_WORD)
        return found;
    if (t->count == MAX_WORDS)
        return NO_WORD;
    int w = t->count++;
    std::memcpy(t->bytes + t->start[w], bytes, WORD_SIZE);  // a copy of fixed size is a few moves
    t->start[w + 1] = t->start[w] + length;
    t->is_stop[w] = is_full_stop(bytes, length);
    t->chain[w] = t->head[slot];
    t->slot[w] = static_cast<std::int16_t>(slot);
    t->head[slot] = static_cast<std::int16_t>(w);
    return w;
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
    // Every slot written at once: a page of slots first read and then
    // written would cost the system two faults where this costs one.
    std::memset(t->head, 0xFF, sizeof t->head);  // every slot NO_WORD
    static_assert(NO_WORD == -1, "a slot of bytes 0xFF holds NO_WORD");
}

int find_word(const word_store* t, const unsigned char* bytes, int length)
{
    padded_word p = padded(bytes, length);
    return find_in_slot(t, hash_slot(t->key, p.bytes, length), p.bytes, length);
}

int intern_word(word_store* t, const unsigned char* bytes, int length)
{
    padded_word p = padded(bytes, length);
    return intern_whole(t, p.bytes, length);
}

void intern_read_words(word_store* t, const unsigned char* text, const int* start, const int* length, int count,
                       int* number)
{
    for (int k = 0; k < count; k++)
        number[k] = intern_whole(t, text + start[k], length[k]);
}

void truncate_words(word_store* t, int count)
{
    // The newest word of all is the newest of its slot, and so on down.
    if (t->count > count)
        t->drops++;
    for (; t->count > count; t->count--)
        t->head[t->slot[t->count - 1]] = t->chain[t->count - 1];
}
