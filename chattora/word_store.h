// The words of the model, each stored once and named by a number, found
// through a keyed hash.
#ifndef CHATTORA_WORD_STORE_H
#define CHATTORA_WORD_STORE_H

#include <cstdint>

#include "chattora/chattora.h"

constexpr int MAX_WORDS = 2 * MAX_PAIRS;  // a table of unrelated pairs has two words an entry
constexpr int NO_WORD = -1;

constexpr int HASH_SLOTS = 16384;  // a power of two
static_assert(MAX_WORDS <= 32767 && HASH_SLOTS <= 32768, "word numbers and slots fit 16 bits");
constexpr int HASH_KEY_WORDS = WORD_SIZE / 4 + 1;  // for the pieces of a word, and one to spread the sum

struct word_store {
    int count;                 // words 0 to count - 1
    std::uint64_t drops;       // moves on with every change that drops words
    int start[MAX_WORDS + 1];  // word w is bytes[start[w], start[w + 1])
    unsigned char bytes[MAX_WORDS * MAX_WORD + WORD_SIZE];  // and room to read and copy a word whole
    bool is_stop[MAX_WORDS];   // begins with "．" or "。"
    // A hash of the words, keyed afresh for each run, chained, the newest
    // word of a slot first; NO_WORD ends a chain. Word numbers and slots
    // in 16 bits: half the pages to touch.
    std::uint64_t key[HASH_KEY_WORDS];
    std::int16_t head[HASH_SLOTS];   // the slot's newest word
    std::int16_t chain[MAX_WORDS];   // the word before it in its slot
    std::int16_t slot[MAX_WORDS];    // the word's slot
};

// A word that begins with "．" or "。": it ends an utterance.
bool is_full_stop(const unsigned char* word, int length);

// No words, and a new hash key.
void clear_words(word_store* words);
// The number of the word bytes[0, length), or NO_WORD when there is no such word.
int find_word(const word_store* words, const unsigned char* bytes, int length);
// The same, adding the word when it is new; NO_WORD when there is no room for it.
int intern_word(word_store* words, const unsigned char* bytes, int length);
// The same for the words text[start[k], start[k] + length[k]) of a text
// read, k from 0 to count - 1, their numbers in number[k].
void intern_read_words(word_store* words, const unsigned char* text, const int* start, const int* length, int count,
                       int* number);
// Drops the words from `count` on, the newest first.
void truncate_words(word_store* words, int count);
inline int word_length(const word_store* words, int w)
{
    return words->start[w + 1] - words->start[w];
}
inline const unsigned char* word_bytes(const word_store* words, int w)
{
    return words->bytes + words->start[w];
}

#endif
