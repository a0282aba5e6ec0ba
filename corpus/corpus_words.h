// The words of a corpus as chattora reads them, counted: a word is what one
// bounded read of a line takes, at most WORD_BYTES bytes, up to a line end
// (LF, or CR LF), which it does not count; a longer line gives a word for
// every WORD_BYTES bytes and one for what is left, an empty one when
// nothing is. chattora reads the first CORPUS_WORDS_READ words of its
// corpus, and nothing after them.
#ifndef CORPUS_CORPUS_WORDS_H
#define CORPUS_CORPUS_WORDS_H

constexpr int WORD_BYTES = 47;
constexpr long long CORPUS_WORDS_READ = 10001;  // its table of 10000 pairs

struct word_count {
    long long words = 0;  // the words ended so far
    int taken = 0;        // the bytes of the word being read
    bool cr = false;      // a CR just before, which may begin a CR LF
};

namespace corpus_words_detail {

inline void take(word_count* c)
{
    if (c->taken == WORD_BYTES) {  // that word is full: this byte begins the next
        c->words++;
        c->taken = 0;
    }
    c->taken++;
}

}  // namespace corpus_words_detail

// Counts bytes[0, count), the next bytes of the corpus.
inline void count_words(word_count* c, const unsigned char* bytes, int count)
{
    for (int k = 0; k < count; k++) {
        const unsigned char b = bytes[k];
        if (c->cr && b != '\n')
            corpus_words_detail::take(c);  // the CR was data
        c->cr = b == '\r';
        if (b == '\r')
            continue;
        if (b == '\n') {
            if (c->taken == WORD_BYTES)
                c->words++;
            c->words++;
            c->taken = 0;
        } else {
            corpus_words_detail::take(c);
        }
    }
}

// The words of the corpus so far, its last line's among them when it ends
// here without a line end.
inline long long words_so_far(const word_count& c)
{
    int taken = c.taken + (c.cr ? 1 : 0);
    return c.words + (taken > WORD_BYTES ? 2 : taken > 0 ? 1 : 0);
}

// The words of a corpus file that a writer appends to, counted until they
// pass what chattora reads: then what is appended is never read, which the
// writer's user is told once.
struct corpus_word_watch {
    bool counting = false;
    bool passed = false;  // the file now holds more words than chattora reads
    word_count count;
};

// The written bytes counted, while they matter.
inline void count_written_words(corpus_word_watch* w, const unsigned char* bytes, int count)
{
    if (w == nullptr || !w->counting)
        return;
    count_words(&w->count, bytes, count);
    if (words_so_far(w->count) > CORPUS_WORDS_READ) {
        w->counting = false;
        w->passed = true;
    }
}

#endif
