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
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "pair_table.h"

#include <fcntl.h>

#include "byte_words.h"
#include "corpus_file.h"
#include "morpheme_file.h"

namespace {

// 警告　形態素数を10000個に制限します
const char LIMIT_WARNING[] =
    "\x8C\x78\x8D\x90\x81\x40\x8C\x60\x91\xD4\x91\x66\x90\x94\x82\xF0"
    "10000\x8C\xC2\x82\xC9\x90\xA7\x8C\xC0\x82\xB5\x82\xDC\x82\xB7\n";

constexpr int READ_BLOCK = 65536;
constexpr int FILE_CAPACITY = static_cast<int>(sizeof load_memory::file);
// A word takes at most 47 bytes and a CR LF, and one byte more tells a CR
// LF from a CR.
constexpr int WORD_LOOKAHEAD = WORD_SIZE + 1;
static_assert(FILE_CAPACITY >= (MAX_PAIRS + 1) * WORD_SIZE + WORD_LOOKAHEAD + READ_BLOCK,
              "the bytes of MAX_PAIRS + 1 words and one block more fit");

// The part of the file read so far, in the table's buffer.
struct reading {
    int fd;
    long long size;  // the file's size when it was opened; -1 for a device
    int end;         // bytes in the buffer
    bool over;       // the end of the file: nothing more comes
};

// Some bytes of the file; 0 at its end. A read error ends the run: a model
// learned from part of the file would be taken for the whole.
int read_some(int fd, unsigned char* to, int count)
{
    int got = static_cast<int>(read(fd, to, static_cast<unsigned>(count)));
    if (got < 0)
        fail(CORPUS_READ_ERROR);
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

// Makes sure that a whole word from `at` on is in the buffer, or all the rest
// of the file. A file read up to its size is not asked for more: what others
// append meanwhile is for the next load.
void read_ahead(load_memory* m, reading* r, int at)
{
    while (!r->over && r->end - at < WORD_LOOKAHEAD) {
        int want = next_read(r);
        int got = want > 0 ? read_some(r->fd, m->file + r->end, want) : 0;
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
    static unsigned char block[READ_BLOCK];
    while (r->end < m->stable_bytes) {
        int want = next_read(r);
        int got = want > 0 ? read_some(r->fd, block, want) : 0;
        int old = m->stable_bytes - r->end < got ? m->stable_bytes - r->end : got;
        if (got == 0 || std::memcmp(block, m->file + r->end, static_cast<std::size_t>(old)) != 0)
            return false;
        std::memcpy(m->file + r->end + old, block + old, static_cast<std::size_t>(got - old));
        r->end += got;
    }
    return true;
}

// The high bit of every byte of w that is zero or a line end.
inline std::uint64_t zero_or_line_end(std::uint64_t w)
{
    return bytes_equal(w, 0) | bytes_equal(w, '\n');
}



// One word from *at: its bytes go to `word`, its length to *length. Returns
// false when nothing is left; sets *line_ended when the read took a line end.
bool read_word(const load_memory* m, const reading* r, int* at, unsigned char* word, int* length, bool* line_ended)
{
    const unsigned char* file = m->file;
    int p = *at;
    // The usual word: a short line with no zero byte, found eight bytes at a
    // time and copied whole.
    if (r->end - p >= WORD_SIZE) {
        for (int k = 0; k < WORD_SIZE; k += 8) {
            std::memcpy(word + k, file + p + k, 8);  // the word buffer holds WORD_SIZE bytes
            std::uint64_t stops = zero_or_line_end(load_first_low(file + p + k));
            if (stops == 0)
                continue;
            int n = k + __builtin_ctzll(stops) / 8;
            if (n >= MAX_WORD || file[p + n] != '\n')
                break;  // a zero byte or a long line: the slow way
            *length = n > 0 && file[p + n - 1] == '\r' ? n - 1 : n;
            *line_ended = true;
            *at = p + n + 1;
            return true;
        }
    }
    // The rest a byte at a time: long lines, zero bytes, the end of the file.
    int taken = 0;
    int kept = -1;  // the word ends at its first zero byte, once one is seen
    *line_ended = false;
    while (taken < MAX_WORD && p < r->end) {
        unsigned char c = file[p++];
        if (c == '\r' && p < r->end && file[p] == '\n')
            c = file[p++];
        if (c == '\n') {
            *line_ended = true;
            break;
        }
        if (c == 0 && kept < 0)
            kept = taken;
        word[taken++] = c;
    }
    if (p == *at)
        return false;
    *length = kept < 0 ? taken : kept;
    *at = p;
    return true;
}

// Parses words from the stable point on until the table is full or the file
// ends. The store then holds no word but those of the words read, at most
// MAX_PAIRS + 1, so every word has room, and so does every entry.
void parse_words(pair_table* t, reading* r)
{
    int at = t->loaded.stable_bytes;
    int words = t->loaded.stable_words;
    int last = t->loaded.stable_last;
    while (words < MAX_PAIRS + 1) {
        read_ahead(&t->loaded, r, at);
        unsigned char word[WORD_SIZE];
        int length = 0;
        bool line_ended = false;
        if (!read_word(&t->loaded, r, &at, word, &length, &line_ended))
            break;
        int w = intern_word(&t->words, word, length);
        if (words > 0)
            add_pair(&t->entries, &t->words, last, w);
        last = w;
        words++;
        if (line_ended) {
            t->loaded.stable_bytes = at;
            t->loaded.stable_words = words;
            t->loaded.stable_store = t->words.count;
            t->loaded.stable_last = last;
        }
    }
}

void start_afresh(pair_table* t)
{
    clear_pair_table(t);
    t->loaded.stable_bytes = 0;
    t->loaded.stable_words = 0;
    t->loaded.stable_store = 0;
    t->loaded.stable_last = NO_WORD;
}

reading open_or_fail()
{
    opened_corpus c = open_corpus(MORPHEME_FILE, O_RDONLY);
    if (c.fd < 0)
        fail(CORPUS_MISSING_ERROR);
    return {c.fd, c.size, 0, false};
}

// Back to the start of the file, for a load from nothing.
void read_again(reading* r)
{
    if (lseek(r->fd, 0, SEEK_SET) != 0)
        fail(CORPUS_READ_ERROR);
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
        truncate_pairs(&t->entries, &t->words, t->loaded.stable_words > 0 ? t->loaded.stable_words - 1 : 0);
        truncate_words(&t->words, t->loaded.stable_store);
    } else {
        if (known)
            read_again(r);
        start_afresh(t);
    }
    parse_words(t, r);
    close(r->fd);
    t->loaded.version = t->entries.version;
}

}  // namespace

int load_pair_table(pair_table* t)
{
    reading r = open_or_fail();
    read_pairs(t, &r);
    if (t->entries.count == MAX_PAIRS)
        put_message(LIMIT_WARNING);
    return t->entries.count;
}

void check_pair_table(pair_table* t)
{
    opened_corpus c = open_corpus(MORPHEME_FILE, O_RDONLY);
    if (c.fd < 0)
        return;
    if (c.kind != KIND_REGULAR) {
        close(c.fd);
        return;
    }
    reading r = {c.fd, c.size, 0, false};
    read_pairs(t, &r);
}

void clear_pair_table(pair_table* t)
{
    clear_entries(&t->entries);
    clear_words(&t->words);
}
