// The corpus file and the morpheme splitter: each text is cut into
// morphemes by the rule that morphcut cuts by too (morphemes/morpheme_cut.h),
// one per line, and appended to the corpus file, which only ever grows.
#ifndef CHATTORA_MORPHEME_FILE_H
#define CHATTORA_MORPHEME_FILE_H

#include "chattora/chattora.h"
#include "corpus/corpus_file.h"
#include "morphemes/morpheme_cut.h"

extern const char MORPHEME_FILE[];  // "morph.txt", in the working directory: the corpus unless one is named

// The most bytes that one text's morphemes take: each of its at most
// TEXT_SIZE / 2 pairs gives its two bytes and up to two line ends of two
// bytes (CR LF where the host's text files have them), and a line end may
// close the last one.
constexpr int APPEND_MAX = 6 * (TEXT_SIZE / 2) + CORPUS_LINE_END_SIZE;

// True when the pair at `pair` is one of the marks that stand alone:
// "．", "。", "，" or "、".
bool is_punctuation(const unsigned char* pair);
// The morphemes of a double-byte string, a line end before each new one,
// written at `out` (room for APPEND_MAX bytes) with the host's text line
// ends, `cut` carrying where the cut stands; returns the number of bytes.
int write_morphemes(const unsigned char* pairs, unsigned char* out, morpheme_cut* cut);
// The morphemes of a text of at most TEXT_SIZE - 1 bytes, as write_morphemes
// writes them, its last morpheme closed with a line end unless a mark
// closed it.
int closed_text_morphemes(const unsigned char* text, unsigned char* out);
// Splits the text into morphemes and appends them to the corpus file
// `corpus` in one write, through the corpus library: under the lock that
// every writer of the corpus takes, on a line of its own (where the last
// load saw the file end, `seen`, the file is known to end in a line end
// while it still ends there). A write that falls short leaves the file as
// it was; what went wrong is returned.
corpus_report append_morphemes(const char* corpus, const unsigned char* text, corpus_end seen = CORPUS_END_UNSEEN);

#endif
