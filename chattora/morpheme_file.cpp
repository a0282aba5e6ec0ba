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
#include "os/file_lock.h"
#include "scan/sjis_scan.h"

const char MORPHEME_FILE[] = "morph.txt";

namespace {

// The append reads the file's last byte as well, so the file is opened for
// both. One that can be written but not read is left as it is: its text
// could never be learned from.
opened_corpus open_corpus_for_append(const char* corpus, corpus_report* report)
{
    opened_corpus c = open_corpus(corpus, O_RDWR | O_APPEND | O_CREAT);
    if (c.fd >= 0)
        return c;
    if (c.held) {
        report->trouble = TROUBLE_LOCK;
        return c;
    }
    opened_corpus write_only = open_corpus(corpus, O_WRONLY | O_APPEND);
    report->trouble = TROUBLE_APPEND;
    report->error = c.error;
    if (write_only.fd >= 0) {
        close(write_only.fd);
        report->trouble = TROUBLE_READ;
    }
    return c;
}

// What a write of the corpus that did not go through means.
corpus_report report_of(corpus_result written, int error)
{
    corpus_report r;
    switch (written) {
    case CORPUS_WRITTEN:
        break;
    case CORPUS_NOT_LOCKED:
    case CORPUS_SIGNALLED:
        r.trouble = TROUBLE_LOCK;
        break;
    case CORPUS_NOT_READ:
        r.trouble = TROUBLE_READ;
        r.error = error;
        break;
    case CORPUS_NO_SIZE:
    case CORPUS_NOT_WRITTEN:
        r.trouble = TROUBLE_WRITE;
        r.error = error;
        break;
    }
    return r;
}

}  // namespace

bool is_punctuation(const unsigned char* pair)
{
    return is_mark_pair(pair[0], pair[1]);
}

int write_morphemes(const unsigned char* pairs, unsigned char* out, morpheme_cut* cut)
{
    unsigned char* o = out;
    for (int i = 0; i < TEXT_SIZE && pairs[i] != 0; i += 2)
        o = cut_pair(cut, pairs[i], pairs[i + 1], o);
    return static_cast<int>(o - out);
}

int closed_text_morphemes(const unsigned char* text, unsigned char* out)
{
    unsigned char pairs[PAIRS_SIZE];
    extract_double_bytes(pairs, text, bounded_length(text, TEXT_SIZE - 1));
    morpheme_cut cut;
    int n = write_morphemes(pairs, out, &cut);
    return static_cast<int>(end_text(&cut, out + n) - out);
}

corpus_report append_morphemes(const char* corpus, const unsigned char* text, corpus_end seen)
{
    corpus_report report;
    opened_corpus c = open_corpus_for_append(corpus, &report);
    if (c.fd < 0)
        return report;
    unsigned char morphemes[APPEND_MAX];
    int count = closed_text_morphemes(text, morphemes);
    if (count > 0) {
        corpus_writer writer = corpus_writer_after(c, c.fd, seen);
        writer.closes_after_write = true;
        corpus_result written = write_corpus(&writer, morphemes, count);
        report = report_of(written, errno);
    }
    if (close_locked_file(c.fd) != 0 && report.trouble == TROUBLE_NONE) {
        report.trouble = TROUBLE_WRITE;
        report.error = errno;
    }
    return report;
}
