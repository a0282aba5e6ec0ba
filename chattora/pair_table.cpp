// Reading the corpus file back as a table of adjacent word pairs.
//
// A word is one bounded line read: at most 47 bytes, up to and including the
// first line end. CR LF counts as one line end wherever the file was written,
// so a corpus moves between hosts unchanged; a CR anywhere else is data.
//
// Every load reads the file from its start, since other runs may append to
// it at any time. What an earlier load read is kept: while the file still
// begins with the same bytes, the entries up to its last whole line stand
// and only what follows is parsed.
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "chattora/pair_table.h"

#include <fcntl.h>

#include "corpus/corpus_file.h"
#include "scan/line_marks.h"
#include "scan/utf8_lines.h"

namespace {

// What is read of the file; a block past it is only ever read from.
constexpr int FILE_CAPACITY = static_cast<int>(sizeof load_memory::file) - SCAN_BLOCK;
// A word takes at most 47 bytes and a CR LF, and one byte more tells a CR
// LF from a CR: a block holds that.
static_assert(SCAN_BLOCK >= WORD_SIZE + 1, "a block holds a word and its line end");
static_assert(FILE_CAPACITY >= (MAX_PAIRS + 1) * WORD_SIZE + SCAN_BLOCK + READ_BLOCK,
              "the bytes of MAX_PAIRS + 1 words and one block more fit");

// The part of the file read so far, in the table's buffer.
struct reading {
    int fd = -1;
    file_identity file;
    long long size = -1;  // the file's size when it was opened; -1 for a device
    int end = 0;          // bytes in the buffer
    bool over = false;    // the end of the file: nothing more comes
    int error = 0;        // the errno of a read that failed, which ended the reading
};

// Some bytes of the file; 0 at its end, and after a read error, which ends
// the reading: the run must not learn from part of the file as if it were
// the whole, and its main ends it.
int read_some(reading* r, unsigned char* to, int count)
{
    if (r->error != 0)
        return 0;
    int got = static_cast<int>(read(r->fd, to, static_cast<unsigned>(count)));
    if (got < 0) {
        r->error = errno != 0 ? errno : EIO;
        return 0;
    }
    return got;
}

// How much to read next: a block, or less where the file's size says that
// it ends, or the buffer does.
int next_read(const reading* r)
{
    long long left = r->size >= 0 ? r->size - r->end : READ_BLOCK;
    int room = FILE_CAPACITY - r->end;
    int want = room < READ_BLOCK ? room : READ_BLOCK;
    return left < want ? static_cast<int>(left < 0 ? 0 : left) : want;
}

// Makes sure that a block from `at` on is in the buffer, which holds a whole
// word and the byte after it, or all the rest of the file. A file read up to its size is not asked for more: what others
// append meanwhile is for the next load.
void read_ahead(load_memory* m, reading* r, int at)
{
    while (!r->over && r->end - at < SCAN_BLOCK) {
        int want = next_read(r);
        int got = want > 0 ? read_some(r, m->file + r->end, want) : 0;
        if (got == 0)
            r->over = true;
        else
            r->end += got;
    }
}

// Whether the file still begins with the bytes up to the last whole line
// that the last load read. What a read brings past those bytes goes into
// the buffer after them, as new bytes, so that the reads are few.
bool same_beginning(load_memory* m, reading* r)
{
    unsigned char* block = m->block;
    while (r->end < m->stable.bytes) {
        int want = next_read(r);
        int got = want > 0 ? read_some(r, block, want) : 0;
        int old = m->stable.bytes - r->end < got ? m->stable.bytes - r->end : got;
        if (got == 0 || std::memcmp(block, m->file + r->end, static_cast<std::size_t>(old)) != 0)
            return false;
        std::memcpy(m->file + r->end + old, block + old, static_cast<std::size_t>(got - old));
        r->end += got;
    }
    return true;
}

// Where the parse is: the place in the file, the words and the lines read,
// and where the line being read began.
struct parse_point {
    int at = 0;
    int words = 0;
    int last = NO_WORD;
    long long lines = 0;
    int line_start = 0;
};

// Words read one after another, the file's bytes file[start[k], start[k] +
// length[k]), added at once: each is stored (when new) and its entry made.
struct read_words {
    int count;
    int start[SCAN_BLOCK];
    int length[SCAN_BLOCK];
    int word[SCAN_BLOCK];
};

void add_words(pair_table* t, parse_point* p, read_words* r)
{
    // The file buffer holds a word's worth of bytes past any place in it.
    intern_read_words(&t->words, t->loaded.file, r->start, r->length, r->count, r->word);
    append_pairs(&t->entries, &t->words, p->words > 0 ? p->last : NO_WORD, r->word, r->count);
    p->last = r->word[r->count - 1];
    p->words += r->count;
}

// What was read up to the end of the last line stands for the next load.
void keep_stable(pair_table* t, const parse_point* p)
{
    stable_point& s = t->loaded.stable;
    s.bytes = p->at;
    s.words = p->words;
    s.store = t->words.count;
    s.last = p->last;
    s.lines = p->lines;
}

// Line number `line`, file[start, end) without its line end, has been read.
void look_at_line(pair_table* t, int start, int end, long long line)
{
    load_memory* m = &t->loaded;
    if (m->looks_for_utf8 && m->utf8_line == 0 && line_looks_utf8(m->file + start, end - start))
        m->utf8_line = line;
}

std::uint64_t low_bits(int n)
{
    return (std::uint64_t{1} << n) - 1;  // n < 64
}

// The first byte of 0x80 or above of bytes[0, count) leads UTF-8.
bool first_high_leads_utf8(const unsigned char* bytes, int count)
{
    for (int k = 0; k < count; k++) {
        if (bytes[k] >= 0x80)
            return leads_utf8(bytes[k]);
    }
    return false;
}

// The usual words: each whole line in the 64 bytes from p->at that is
// short (less than MAX_WORD bytes) and holds no zero byte is one word.
// Returns whether it took any; it stops at the first other line. A line
// is looked at whole for UTF-8 only when its first byte of 0x80 or above
// leads UTF-8, as Shift-JIS text seldom has one do.
bool parse_block(pair_table* t, const reading* r, parse_point* p)
{
    const unsigned char* file = t->loaded.file;
    const int base = p->at;
    const int in_file = r->end - base;
    const line_marks m = line_marks_of(file + base);  // the buffer has a block past its end
    std::uint64_t ends = m.line_end & (in_file >= SCAN_BLOCK ? ~std::uint64_t{0} : low_bits(in_file));
    // The first byte of 0x80 or above of each line that begins in the
    // block, where it leads UTF-8; a line that began before it is looked
    // at on its own.
    std::uint64_t line_began = p->line_start == base;
    const std::uint64_t suspect = lines_led_by_utf8(m.high, m.line_end, m.utf8_lead, &line_began);
    read_words words;
    words.count = 0;
    std::uint64_t may_be_utf8 = 0;
    int from = 0;
    for (const int room = MAX_PAIRS + 1 - p->words; ends != 0 && words.count < room; ends &= ends - 1) {
        const int n = __builtin_ctzll(ends) - from;
        if (n >= MAX_WORD || ((m.zero >> from) & low_bits(n)) != 0)
            break;
        may_be_utf8 |= static_cast<std::uint64_t>(((suspect >> from) & low_bits(n)) != 0) << words.count;
        words.start[words.count] = base + from;
        words.length[words.count] = n > 0 && file[base + from + n - 1] == '\r' ? n - 1 : n;
        words.count++;
        from += n + 1;
    }
    if (words.count == 0)
        return false;
    if (p->line_start < base && first_high_leads_utf8(file + p->line_start, words.start[0] + words.length[0] - p->line_start))
        look_at_line(t, p->line_start, words.start[0] + words.length[0], p->lines + 1);
    add_words(t, p, &words);
    for (; may_be_utf8 != 0; may_be_utf8 &= may_be_utf8 - 1) {
        int k = __builtin_ctzll(may_be_utf8);
        look_at_line(t, words.start[k], words.start[k] + words.length[k], p->lines + k + 1);
    }
    p->at = base + from;
    p->lines += words.count;
    p->line_start = p->at;
    keep_stable(t, p);
    return true;
}

// One word from p->at the plain way, a byte at a time: a long line, a
// zero byte, the end of the file. Returns false when nothing is left.
bool parse_word(pair_table* t, const reading* r, parse_point* p)
{
    const unsigned char* file = t->loaded.file;
    int at = p->at;
    int taken = 0;
    int kept = -1;  // the word ends at its first zero byte, once one is seen
    bool line_ended = false;
    while (taken < MAX_WORD && at < r->end) {
        unsigned char c = file[at++];
        if (c == '\r' && at < r->end && file[at] == '\n')
            c = file[at++];
        if (c == '\n') {
            line_ended = true;
            break;
        }
        if (c == 0 && kept < 0)
            kept = taken;
        taken++;
    }
    if (at == p->at)
        return false;
    read_words one;
    one.count = 1;
    one.start[0] = p->at;
    one.length[0] = kept < 0 ? taken : kept;
    add_words(t, p, &one);
    p->at = at;
    if (line_ended) {
        p->lines++;
        if (first_high_leads_utf8(file + p->line_start, at - 1 - p->line_start))
            look_at_line(t, p->line_start, at - 1, p->lines);
        p->line_start = at;
        keep_stable(t, p);
    }
    return true;
}

// Parses words from the stable point on until the table is full or the file
// ends. The store then holds no word but those of the words read, at most
// MAX_PAIRS + 1, so every word has room, and so does every entry.
void parse_words(pair_table* t, reading* r)
{
    load_memory* m = &t->loaded;
    parse_point p;
    p.at = m->stable.bytes;
    p.words = m->stable.words;
    p.last = m->stable.last;
    p.lines = m->stable.lines;
    p.line_start = m->stable.bytes;
    const int entries_before = t->entries.count;
    while (p.words < MAX_PAIRS + 1) {
        read_ahead(m, r, p.at);
        if (!parse_block(t, r, &p) && !parse_word(t, r, &p))
            break;
    }
    if (r->over && p.at == r->end && p.line_start < p.at) {  // a last line without a line end
        p.lines++;
        look_at_line(t, p.line_start, p.at, p.lines);
    }
    list_entries(&t->entries, entries_before);
}

void start_afresh(pair_table* t)
{
    clear_pair_table(t);
    t->loaded.stable = stable_point();
    t->loaded.utf8_line = 0;
}

// The corpus opened for reading: one that is not there is missing; one
// that is but cannot be read is said so, with the reason.
reading open_corpus_to_read(const char* corpus, corpus_report* report)
{
    opened_corpus c = open_corpus(corpus, O_RDONLY);
    reading r;
    if (c.fd < 0) {
        report->trouble = c.held ? TROUBLE_LOCK : c.error == ENOENT ? TROUBLE_MISSING : TROUBLE_READ;
        report->error = c.error;
        return r;
    }
    r.fd = c.fd;
    r.file = c.identity;
    r.size = c.size;
    return r;
}

// Back to the start of the file, for a load from nothing.
void read_again(reading* r)
{
    if (lseek(r->fd, 0, SEEK_SET) != 0)
        r->error = errno != 0 ? errno : EIO;
    r->end = 0;
    r->over = false;
}

// Reads the corpus open at r into the table.
void read_pairs(pair_table* t, reading* r)
{
    // What the last load read stands only while the entries are still what
    // it made of it, and the file still begins with it.
    bool known = t->loaded.version != 0 && t->loaded.version == t->entries.version;
    if (known && same_beginning(&t->loaded, r)) {
        // What followed the stable point goes, its words with its entries.
        const stable_point& stable = t->loaded.stable;
        truncate_pairs(&t->entries, &t->words, stable.words > 0 ? stable.words - 1 : 0);
        truncate_words(&t->words, stable.store);
    } else {
        if (known)
            read_again(r);
        start_afresh(t);
    }
    parse_words(t, r);
    close(r->fd);
    t->loaded.version = t->entries.version;
    const bool whole = r->error == 0 && r->size >= 0 && r->end == r->size;
    t->loaded.end = CORPUS_END_UNSEEN;
    if (whole && (r->end == 0 || t->loaded.file[r->end - 1] == '\n')) {
        t->loaded.end.file = r->file;
        t->loaded.end.size = r->size;
    }
    if (r->error != 0)
        t->loaded.version = 0;  // part of the file: no load may build on it
}

// A load of the corpus open at r, and what it found.
load_report read_and_report(pair_table* t, reading* r, bool look_for_utf8)
{
    load_report report;
    t->loaded.looks_for_utf8 = look_for_utf8;
    read_pairs(t, r);
    report.count = t->entries.count;
    report.utf8_line = look_for_utf8 ? t->loaded.utf8_line : 0;
    report.file = r->file;
    if (r->error != 0) {
        report.corpus.trouble = TROUBLE_READ;
        report.corpus.error = r->error;
    }
    return report;
}

}  // namespace

load_report load_pair_table(pair_table* t, const char* corpus, bool look_for_utf8)
{
    load_report report;
    reading r = open_corpus_to_read(corpus, &report.corpus);
    if (r.fd < 0)
        return report;
    return read_and_report(t, &r, look_for_utf8);
}

load_report check_pair_table(pair_table* t, const char* corpus, bool look_for_utf8)
{
    load_report report;
    opened_corpus c = open_corpus(corpus, O_RDONLY);
    if (c.fd < 0)
        return report;
    if (c.kind != KIND_REGULAR) {
        close(c.fd);
        return report;
    }
    reading r;
    r.fd = c.fd;
    r.file = c.identity;
    r.size = c.size;
    return read_and_report(t, &r, look_for_utf8);
}

void clear_pair_table(pair_table* t)
{
    clear_entries(&t->entries);
    clear_words(&t->words);
}
