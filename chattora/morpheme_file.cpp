// The corpus file: each text is cut into morphemes by character class, one
// per line, and appended. The file only ever grows.
//
// The file is the program's whole memory, and other runs, and morphcut,
// append to it too: an append is one write through the corpus library,
// which all of them share, so it is all or nothing and never touches
// anybody else's text.
#include "chattora/morpheme_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "corpus/corpus_file.h"
#include "morphemes/morpheme_cut.h"
#include "messages/messages.h"
#include "os/file_lock.h"
#include "scan/sjis_scan.h"

const char MORPHEME_FILE[] = "morph.txt";

namespace {

// The pairs of a double-byte string up to its terminator, cut into
// morphemes by the one rule.
unsigned char* cut_pairs(morpheme_cut* cut, const unsigned char* pairs, unsigned char* out)
{
    for (int i = 0; i < TEXT_SIZE && pairs[i] != 0; i += 2)
        out = cut_pair(cut, pairs[i], pairs[i + 1], out);
    return out;
}

// The append reads the file's last byte as well, so the file is opened for
// both. One that can be written but not read is left as it is: its text
// could never be learned from.
opened_corpus open_corpus_for_append()
{
    opened_corpus c = open_corpus(MORPHEME_FILE, O_RDWR | O_APPEND | O_CREAT);
    if (c.fd >= 0)
        return c;
    if (c.held)
        fail(MSG_FILE_LOCK_ERROR, {MORPHEME_FILE});
    opened_corpus write_only = open_corpus(MORPHEME_FILE, O_WRONLY | O_APPEND);
    if (write_only.fd >= 0) {
        close(write_only.fd);
        fail(MSG_FILE_READ_ERROR, {MORPHEME_FILE}, c.error);
    }
    fail(MSG_FILE_APPEND_ERROR, {MORPHEME_FILE}, c.error);
}

}  // namespace

bool is_punctuation(const unsigned char* pair)
{
    return is_mark_pair(pair[0], pair[1]);
}

int write_morphemes(const unsigned char* pairs, unsigned char* out)
{
    morpheme_cut cut;
    return static_cast<int>(cut_pairs(&cut, pairs, out) - out);
}

int text_morphemes(const unsigned char* text, unsigned char* out)
{
    unsigned char pairs[PAIRS_SIZE];
    extract_double_bytes(pairs, text, bounded_length(text, TEXT_SIZE - 1));
    return write_morphemes(pairs, out);
}

int closed_text_morphemes(const unsigned char* text, unsigned char* out)
{
    unsigned char pairs[PAIRS_SIZE];
    extract_double_bytes(pairs, text, bounded_length(text, TEXT_SIZE - 1));
    morpheme_cut cut;
    return static_cast<int>(end_text(&cut, cut_pairs(&cut, pairs, out)) - out);
}

void append_morphemes(const unsigned char* text, corpus_end seen)
{
    opened_corpus corpus = open_corpus_for_append();
    unsigned char morphemes[APPEND_MAX];
    int count = closed_text_morphemes(text, morphemes);
    if (count > 0) {
        corpus_writer writer = corpus_writer_after(corpus, corpus.fd, seen);
        switch (write_corpus(&writer, morphemes, count)) {
        case CORPUS_WRITTEN:
            break;
        case CORPUS_NOT_LOCKED:
        case CORPUS_SIGNALLED:
            fail(MSG_FILE_LOCK_ERROR, {MORPHEME_FILE});
        case CORPUS_NOT_READ:
            fail(MSG_FILE_READ_ERROR, {MORPHEME_FILE}, errno);
        case CORPUS_NO_SIZE:
        case CORPUS_NOT_WRITTEN:
            fail(MSG_FILE_WRITE_ERROR, {MORPHEME_FILE}, errno);
        }
    }
    if (close_locked_file(corpus.fd) != 0)
        fail(MSG_FILE_WRITE_ERROR, {MORPHEME_FILE}, errno);
}
