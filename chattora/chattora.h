// chattora, the program that talks to itself: the buffers that its steps
// share, and how a step reports what went wrong with the corpus. Each step of the conversation loop has a
// source and a header of its own beside this one.
//
// A run's transcript follows from the content of "morph.txt" at its start,
// so every step is exact: the random source is the program's own, and every
// buffer has its fixed size.
#ifndef CHATTORA_CHATTORA_H
#define CHATTORA_CHATTORA_H

#include "scan/sjis_scan.h"

constexpr int WORD_SIZE = 48;       // a word slot: at most 47 bytes and a NUL
constexpr int MAX_WORD = WORD_SIZE - 1;
constexpr int TEXT_SIZE = 512;      // a text buffer: at most 511 bytes and a NUL
// The double-byte copy of a text: a lone lead byte at the text's end
// becomes a pair with the terminating zero (255 pairs and a lone lead byte
// make 256 pairs), and one more byte holds the terminator.
constexpr int PAIRS_SIZE = TEXT_SIZE + 2;
constexpr int MAX_PAIRS = 10000;    // entries of the pair table

// What went wrong with the corpus file, for main to say.
enum corpus_trouble {
    TROUBLE_NONE,
    TROUBLE_APPEND,   // it cannot be opened to be appended to (error)
    TROUBLE_READ,     // it cannot be read (error)
    TROUBLE_MISSING,  // there is no such file
    TROUBLE_LOCK,     // another writer kept its lock, or another program holds it without sharing
    TROUBLE_WRITE,    // a write of it fell short, or its close failed (error)
};

struct corpus_report {
    corpus_trouble trouble = TROUBLE_NONE;
    int error = 0;  // the errno of the call that failed
};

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

#endif
