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

constexpr int WORD_SIZE = 48;       // a word slot: at most 47 bytes and a NUL
constexpr int MAX_WORD = WORD_SIZE - 1;
constexpr int TEXT_SIZE = 512;      // a text buffer: at most 511 bytes and a NUL
constexpr int MAX_PAIRS = 10000;    // entries of the pair table
constexpr int MAX_START_WORD = 46;  // 23 double-byte characters

// --- the pair table, in four parts ------------------------------------------
//
// Each distinct word is stored once and named by a number; an entry is the
// numbers of two adjacent words. Who changes what:
//   - the words and the entries: the loader only, or a table built by hand;
//   - what can be reached from where: the walk, which asks it, and keeps
//     each answer for as long as the entries stay as they were;
//   - what the last load read: the loader, which trusts it only while the
//     entries are still what that load made of it.
// Both kept answers are tied to the entries' version, which every change
// of the entries moves on, so that neither can ever be out of date.

constexpr int MAX_WORDS = 2 * MAX_PAIRS;  // a table of unrelated pairs has two words an entry
constexpr int NO_WORD = -1;

// --- word_store.cpp: the words, each once, found through a keyed hash -----

constexpr int HASH_SLOTS = 16384;  // a power of two
constexpr int HASH_KEY_WORDS = WORD_SIZE / 4 + 1;  // for the pieces of a word, and one to spread the sum

struct word_store {
    int count;                 // words 0 to count - 1
    int start[MAX_WORDS + 1];  // word w is bytes[start[w], start[w + 1])
    unsigned char bytes[MAX_WORDS * MAX_WORD];
    bool is_stop[MAX_WORDS];   // begins with "．" or "。"
    // A hash of the words, keyed afresh for each run, chained.
    std::uint64_t key[HASH_KEY_WORDS];
    int head[HASH_SLOTS];      // first word of the slot, plus one; 0 when none
    int chain[MAX_WORDS];      // the next word of the same slot, plus one
};

// No words, and a new hash key.
void clear_words(word_store* words);
// The number of the word bytes[0, length), or NO_WORD when there is no such word.
int find_word(const word_store* words, const unsigned char* bytes, int length);
// The same, adding the word when it is new; NO_WORD when there is no room for it.
int intern_word(word_store* words, const unsigned char* bytes, int length);
inline int word_length(const word_store* words, int w)
{
    return words->start[w + 1] - words->start[w];
}
inline const unsigned char* word_bytes(const word_store* words, int w)
{
    return words->bytes + words->start[w];
}

// --- walk_index.cpp: the entries, and each word's entries in table order ---

constexpr int SUCCESSOR_POOL = 4 * MAX_PAIRS;  // lists that double as they grow use under 4 places an entry

struct entry_table {
    int count;                 // entries 0 to count - 1 are the model
    int prev[MAX_PAIRS];       // word numbers
    int next[MAX_PAIRS];
    int stop_entries;          // entries whose `next` is a full-stop word
    std::uint64_t version;     // moves on with every change of the entries
    // The entries whose `prev` is word w, in table order:
    // pool[list[w], list[w] + successors[w]).
    int successors[MAX_WORDS];
    int list[MAX_WORDS];
    int capacity[MAX_WORDS];
    int pool_used;
    int pool[SUCCESSOR_POOL];
};

// No entries; word_count words of the store may have had some.
void clear_entries(entry_table* entries, int word_count);
// Appends the entry (prev, next) of two word numbers; false when the table is full.
bool add_pair(entry_table* entries, const word_store* words, int prev, int next);
// Drops the entries from `count` on; the words stay.
void truncate_pairs(entry_table* entries, const word_store* words, int count);
// The number of entries whose `prev` is word w (0 for NO_WORD).
int count_successors(const entry_table* entries, int w);
// The next word of the k-th such entry, k from 0 in table order.
int successor(const entry_table* entries, int w, int k);

// --- reachability.cpp: from which words a full stop can still be reached --

struct reachability {
    // Each word the walk meets is looked at once for each version of the
    // entries, by a short search forward; only a search that runs long
    // works it out for all words at once.
    std::uint64_t known[MAX_WORDS];  // the version for which can_end[w] holds
    bool can_end[MAX_WORDS];
    std::uint64_t all_known;         // the version for which every can_end holds
    // Work space of the searches.
    int searched[MAX_WORDS];
    int search_count;
    int queue[MAX_WORDS];
    int into_start[MAX_WORDS + 1];
    int into[MAX_PAIRS];
};

// Whether a walk at word w (NO_WORD: a word of no entry) can still reach a
// full stop through these entries.
bool can_reach_full_stop(reachability* reach, const entry_table* entries, const word_store* words, int w);

// --- pair_table.cpp: the loader, and what the last load read ---------------

struct load_memory {
    std::uint64_t version;     // the entries' version that the last load left; 0: none
    int stable_bytes;          // the file's bytes up to the end of its last whole line
    int stable_words;          // the words read up to there
    int stable_last;           // the last of them, or NO_WORD
    unsigned char file[(MAX_PAIRS + 1) * WORD_SIZE + WORD_SIZE + 1 + 65536];
};

struct pair_table {
    word_store words;
    entry_table entries;
    reachability reach;
    load_memory loaded;
};

// An empty table, with a new hash key.
void clear_pair_table(pair_table* table);
// Makes the table the first MAX_PAIRS pairs of adjacent words of the corpus
// file, reusing what an earlier load of the same table read; returns the
// number of entries. Ends the program when the file cannot be opened or read.
int load_pair_table(pair_table* table);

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

// The corpus is a text file of the host: its line ends are the host's.
#if defined(_WIN32)
constexpr char LINE_END[] = "\r\n";
#else
constexpr char LINE_END[] = "\n";
#endif
constexpr int LINE_END_SIZE = sizeof LINE_END - 1;

// The most bytes that one text's morphemes take: each of its at most
// TEXT_SIZE / 2 pairs gives its two bytes and up to two line ends of two
// bytes (CR LF where the host's text files have them), and a line end may
// close the last one.
constexpr int APPEND_MAX = 6 * (TEXT_SIZE / 2) + LINE_END_SIZE;

// True when the pair at `pair` is one of the marks that stand alone:
// "．", "。", "，" or "、".
bool is_punctuation(const unsigned char* pair);
// The same test on a pair's two bytes.
constexpr bool is_mark_pair(unsigned char a, unsigned char b)
{
    return a == 0x81 && (b == 0x44 || b == 0x42 || b == 0x43 || b == 0x41);
}
// The morphemes of a double-byte string, a line end before each new one,
// written at `out` (room for APPEND_MAX bytes) with the host's text line
// ends; returns the number of bytes.
int write_morphemes(const unsigned char* pairs, unsigned char* out);
// The morphemes of a text of at most TEXT_SIZE - 1 bytes, as write_morphemes.
int text_morphemes(const unsigned char* text, unsigned char* out);
// The same, closed with a line end when the morphemes do not end with one.
int closed_text_morphemes(const unsigned char* text, unsigned char* out);
// Splits the text into morphemes and appends them to the corpus file in one
// write, under the lock that every writer of the corpus takes, on a line of
// its own. Ends the program with a message when the file cannot be opened,
// locked or written; a failed write leaves the file as it was.
void append_morphemes(const unsigned char* text);
// Writes bytes[0, count) to the file open at fd, which was `before` bytes
// long (-1: no regular file), all of them or, when the write falls short,
// as far as it can none: the bytes that did go out are cut off again while
// the file has grown by exactly them. The caller holds the file's lock.
// False when the write fell short.
bool write_or_undo(int fd, const unsigned char* bytes, int count, long long before);
// The size of the regular file open at fd; -1 for anything else.
long long corpus_file_size(int fd);
// Opens the corpus file for reading without waiting on it, and tells its
// size (-1 for a device); -1 when it cannot be opened or is no file to read
// (a FIFO, a socket).
int open_corpus_for_reading(long long* size);

extern const char CORPUS_MISSING_ERROR[];  // the corpus cannot be opened for reading
extern const char CORPUS_READ_ERROR[];     // nor read

// --- sentence_walk.cpp: one utterance --------------------------------------

constexpr int MAX_WALK_STEPS = 100000;  // ordinary corpora need a few dozen

// A word that begins with "．" or "。".
bool is_full_stop(const unsigned char* word, int length);
// Writes the start word and then successors drawn from the table, until a
// full-stop word, then "\n"; the words go into `text` as far as they fit,
// the last one always. A walk that can no longer reach a full stop, or that
// runs MAX_WALK_STEPS steps, is closed with "．" and a warning. The slot
// holds the last word on return.
void generate_sentence(unsigned char* word, pair_table* table, unsigned char* text);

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

// Writes one message line to standard error in a single write.
void put_message(const char* message);
// Writes one Japanese message line and ends the program with status 1.
[[noreturn]] void fail(const char* message);

#endif
