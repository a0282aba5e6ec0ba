// chattora, the program that talks to itself: its buffers, its corpus file
// and the steps of its conversation loop, one source file each.
//
// A run's transcript follows from the content of "morph.txt" at its start,
// so every step here is exact: the random source is the program's own, and
// every buffer has its fixed size.
#ifndef CHATTORA_H
#define CHATTORA_H

#include <cstdint>
#include <cstdio>

#include "sjis_scan.h"

constexpr int WORD_SIZE = 48;     // a word slot: at most 47 bytes and a NUL
constexpr int TEXT_SIZE = 512;    // a text buffer: at most 511 bytes and a NUL
constexpr int MAX_PAIRS = 10000;  // entries of the pair table
constexpr int MAX_START_WORD = 46;  // 23 double-byte characters

// Two adjacent words of the corpus file.
struct word_pair {
    unsigned char prev[WORD_SIZE];
    unsigned char next[WORD_SIZE];
};

// --- random_choice.cpp: the program's own random source -------------------

constexpr std::uint32_t RANDOM_SEED = 32768;
constexpr std::uint32_t RANDOM_MULTIPLIER = 22695477;
constexpr int RANDOM_MAX = 32767;

void seed_random(std::uint32_t seed);
int next_random();
// The value that a draw r (0 to RANDOM_MAX) gives for n: r scaled by the
// 64-bit-significand nearest to 1/32767, times n, each product rounded to a
// 64-bit significand, then truncated. n when r is RANDOM_MAX.
int scale_draw(int r, int n);
// 0 to n - 1, for n of at least 1.
int random_below(int n);

// --- morpheme_file.cpp: the corpus file and the morpheme splitter ---------

extern const char MORPHEME_FILE[];  // "morph.txt", in the working directory

// True when the pair at `pair` is one of the marks that stand alone:
// "．", "。", "，" or "、".
bool is_punctuation(const unsigned char* pair);
// The morphemes of a double-byte string, a line end before each new one.
void write_morphemes(const unsigned char* pairs, std::FILE* stream);
// Splits the text into morphemes and appends them to the corpus file in one
// write. Ends the program with a message when the file cannot be opened or
// written.
void append_morphemes(const unsigned char* text);

// --- pair_table.cpp: reading the corpus file back --------------------------

// Fills table[0, count) with every two adjacent words of the corpus file, up
// to MAX_PAIRS; returns count. Ends the program when the file cannot be opened.
int load_pair_table(word_pair* table);

// --- sentence_walk.cpp: one utterance --------------------------------------

constexpr int MAX_WALK_STEPS = 100000;  // ordinary corpora need a few dozen

// A word that begins with "．" or "。".
bool is_full_stop(const unsigned char* word);
// Writes the start word and then successors drawn from the table, each
// appended to `text` while it fits, until a full-stop word, then "\n". The
// table's slots hold their word and NUL to the end, as load_pair_table
// leaves them. A walk
// that can no longer reach a full stop, or that runs MAX_WALK_STEPS steps,
// is closed with "．" and a warning.
void generate_sentence(unsigned char* word, const word_pair* table, int count, unsigned char* text);

// --- start_word.cpp: where an utterance begins -----------------------------

// Picks a run of one character class from `text` or, one draw in five, from
// the utterance before it, as the start word; then remembers `text`.
void choose_start_word(unsigned char* word, const unsigned char* text);

// --- shared by the steps ---------------------------------------------------

// Length of the string in buf[0, size), stopping at size if it has no NUL.
inline int bounded_length(const unsigned char* buf, int size)
{
    int n = 0;
    while (n < size && buf[n] != 0)
        n++;
    return n;
}

// The generator's class of the pair at position i of a double-byte string;
// the terminator is CLASS_OTHER, and the byte after it is not read.
inline char_class class_at(const unsigned char* pairs, int i)
{
    return pairs[i] == 0 ? CLASS_OTHER : classify_pair(pairs[i], pairs[i + 1]);
}

// Writes one Japanese message line and ends the program with status 1.
[[noreturn]] void fail(const char* message);

#endif
