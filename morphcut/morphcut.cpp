// morphcut: Shift-JIS text in, chattora's corpus format out.
//
// Each input line is one text, cut into morphemes by chattora's own
// splitter, so that every line written is what chattora would have stored
// had it said that text. A line longer than chattora's text buffer goes
// through in pieces that never cut a character, and comes out as the whole
// line would. Every line that gives a morpheme ends with a line end, so
// that no text is glued onto the next.
//
// Its output is most often appended to a corpus that chattora may be
// growing at the same time, so it leaves in whole lines only, each write
// under the corpus lock when the output is a file: no other writer's text
// can land inside one of its lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "chattora.h"
#include "sjis_blocks.h"
#include "command_line.h"
#include "file_lock.h"
#include "input_files.h"
#include "std_streams.h"

namespace {

// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: morphcut [FILE]...\n"
    "Cuts Shift-JIS text into the format of chattora's corpus morph.txt: one\n"
    "morpheme a line, cut as chattora cuts what it says, each input line closed\n"
    "with a line end. Reads the FILEs in order as one input, or standard input\n"
    "when there are none or for a FILE of -, and writes standard output; written\n"
    "to a file, it takes the lock that chattora takes.\n"
    "\n"
    "  --help       print this help and exit (as the only argument)\n"
    "  --version    print the version and exit\n"
    "\n"
    "Text in and out and the messages are Shift-JIS (code page 932). From UTF-8:\n"
    "  iconv -c -f UTF-8 -t CP932 story.txt | morphcut >> morph.txt\n"
    "and its messages on a UTF-8 terminal, the output still going to the file:\n"
    "  morphcut story.sjis 2>&1 >> morph.txt | iconv -f CP932 -t UTF-8\n"
    "Exit status: 0 when the text was written, 1 after an error message (a FILE\n"
    "that cannot be read is named, and the others are cut).\n"
    "See morphcut(1).\n";
// エラー　標準出力に書き込めません
const char WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
// エラー　標準出力をロックできません
const char LOCK_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xF0\x83\x8D\x83\x62\x83\x4E\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n";

constexpr int READ_BLOCK = 65536;
// What is on its way to standard output: whole lines leave together, in
// writes of about OUTPUT_BLOCK bytes. A line longer than that leaves in
// several, and the lock is held from the first to the last.
constexpr int OUTPUT_BLOCK = 65536;
constexpr int STDOUT_FD = 1;
struct output {
    unsigned char bytes[OUTPUT_BLOCK + APPEND_MAX];
    int length;
    bool lockable;   // a file: every write under the corpus lock
    bool locked;     // a line is on its way out in pieces
};

output pending;

bool is_regular_file(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

// Writes out the lines that are whole, or everything when `all`. A line
// that would still fill half the buffer goes in part.
void flush_lines(bool all)
{
    int cut = pending.length;
    if (!all) {
        while (cut > 0 && pending.bytes[cut - 1] != '\n')
            cut--;
        if (pending.length - cut > OUTPUT_BLOCK / 2)
            cut = pending.length;
    }
    if (cut == 0)
        return;
    if (pending.lockable && !pending.locked) {
        if (!lock_file(STDOUT_FD))
            fail(LOCK_ERROR);
        pending.locked = true;
    }
    if (!write_or_undo(STDOUT_FD, pending.bytes, cut, corpus_file_size(STDOUT_FD)))
        fail(WRITE_ERROR);
    if (pending.locked && pending.bytes[cut - 1] == '\n') {
        unlock_file(STDOUT_FD);
        pending.locked = false;
    }
    std::memmove(pending.bytes, pending.bytes + cut, static_cast<std::size_t>(pending.length - cut));
    pending.length -= cut;
}

// Room for what one block or one pair can add before the lines are flushed:
// a block of 32 pairs, each with a line end before and after it, and a line
// end for every byte.
constexpr int BLOCK_OUTPUT_MAX = SCAN_BLOCK * (2 + 2 * LINE_END_SIZE) + SCAN_BLOCK * LINE_END_SIZE;
static_assert(BLOCK_OUTPUT_MAX <= APPEND_MAX, "the output buffer holds a block's output past its block");

// The cutter: chattora's splitter, over the whole input as it streams by.
// Each input line is one text: a line end goes before each pair whose class
// differs from that of the pair before it in the line, and before and after
// each mark (whose follower then starts the next morpheme without one);
// a line that has given a pair and ends in no mark is closed with one. A
// lead byte right before a line end, or at the very end of the input,
// pairs with the zero that ends chattora's text.
struct cutter {
    unsigned last_class;  // of the line's last pair
    unsigned line_open;   // 1: the line has given a pair
    unsigned after_mark;  // 1: that pair was a mark
    bool lead_pending;    // the input read so far ends in a lead byte that starts a pair
    unsigned char lead;
};

// A line end written, and kept when `yes` is 1: no branch on the text,
// whose class changes no guess would foresee.
inline unsigned char* put_line_end_if(unsigned char* out, unsigned yes)
{
    std::memcpy(out, LINE_END, LINE_END_SIZE);
    return out + yes * LINE_END_SIZE;
}

// One pair of a line, where the blocks do not reach: after them, and across
// the end of a read.
inline unsigned char* cut_pair(cutter* c, unsigned char a, unsigned char b, unsigned char* out)
{
    unsigned cls = classify_pair(a, b);
    unsigned mark = is_mark_pair(a, b) ? 1u : 0u;
    out = put_line_end_if(out, mark | (c->line_open & (c->after_mark ^ 1u) & (cls != c->last_class)));
    out[0] = a;
    out[1] = b;
    out = put_line_end_if(out + 2, mark);
    c->last_class = cls;
    c->after_mark = mark;
    c->line_open = 1;
    return out;
}

inline unsigned char* end_line(cutter* c, unsigned char* out)
{
    out = put_line_end_if(out, c->line_open & (c->after_mark ^ 1u));
    c->line_open = 0;
    c->after_mark = 0;
    return out;
}

// What a block hands the next: the kind of the line's last pair so far, as
// one bit each, and whether byte 0 is the second byte of the last pair.
struct block_carry {
    std::uint64_t kanji, kata, other, mark, any;
    std::uint64_t second_byte;
};

block_carry carry_from(const cutter* c)
{
    std::uint64_t open = c->line_open;
    std::uint64_t mark = open & c->after_mark;
    std::uint64_t plain = open & (c->after_mark ^ 1u);
    return {plain & (c->last_class == CLASS_KANJI), plain & (c->last_class == CLASS_KATAKANA),
            plain & (c->last_class == CLASS_OTHER), mark, open, 0};
}

void carry_to(cutter* c, const block_carry& carry)
{
    c->line_open = static_cast<unsigned>(carry.any);
    c->after_mark = static_cast<unsigned>(carry.mark);
    c->last_class = carry.kanji ? CLASS_KANJI : carry.kata ? CLASS_KATAKANA : CLASS_OTHER;
}

// One block of 64 bytes, and the byte after it. The classes of all its
// bytes come from vector compares, the places of the line ends from a few
// operations on the masks, and then the bytes are written in order: no
// pair waits for the one before it.
unsigned char* cut_block(block_carry* carry, const unsigned char* p, const splitter_masks& m, unsigned char* out)
{
    std::uint64_t starts = pair_starts(m.lead & ~carry->second_byte);
    // A pair whose second byte would be a line end takes the zero instead;
    // its class is the same either way.
    std::uint64_t before_line_end = (m.line_end >> 1) | (static_cast<std::uint64_t>(p[SCAN_BLOCK] == '\n') << 63);
    carry->second_byte = (starts >> 63) & (p[SCAN_BLOCK] != '\n');

    std::uint64_t kanji = m.kanji & starts;
    std::uint64_t kata = m.katakana & starts;
    std::uint64_t mark = m.mark & starts;
    std::uint64_t other = starts & ~kanji & ~kata & ~mark;
    // A line end stops every chain: its line's pairs have no pair before them.
    std::uint64_t stops = starts | m.line_end;
    std::uint64_t after_kanji = after_kind(stops, kanji, &carry->kanji);
    std::uint64_t after_kata = after_kind(stops, kata, &carry->kata);
    std::uint64_t after_other = after_kind(stops, other, &carry->other);
    std::uint64_t after_mark = after_kind(stops, mark, &carry->mark);
    std::uint64_t after_any = after_kind(stops, starts, &carry->any);
    std::uint64_t changed = (after_kanji & ~kanji) | (after_kata & ~kata) | (after_other & ~other);
    std::uint64_t before = mark | (starts & changed & ~after_mark);
    std::uint64_t closes = m.line_end & after_any & ~after_mark;
    for (std::uint64_t e = stops; e != 0; e &= e - 1) {
        int k = __builtin_ctzll(e);
        if ((m.line_end >> k) & 1) {
            out = put_line_end_if(out, static_cast<unsigned>((closes >> k) & 1));
            continue;
        }
        out = put_line_end_if(out, static_cast<unsigned>((before >> k) & 1));
        out[0] = p[k];
        out[1] = ((before_line_end >> k) & 1) ? 0 : p[k + 1];
        out = put_line_end_if(out + 2, static_cast<unsigned>((mark >> k) & 1));
    }
    return out;
}

// What the blocks leave of in[from, count), a byte at a time; a lead byte at
// the very end is left pending for the next read.
unsigned char* cut_tail(cutter* c, const unsigned char* in, int from, int count, unsigned char* out)
{
    for (int i = from; i < count; i++) {
        unsigned char b = in[i];
        if (c->lead_pending) {
            c->lead_pending = false;
            out = cut_pair(c, c->lead, b == '\n' ? 0 : b, out);
            if (b != '\n')
                continue;
        }
        if (b == '\n') {
            out = end_line(c, out);
        } else if (is_lead_byte(b)) {
            c->lead_pending = true;
            c->lead = b;
        }
    }
    return out;
}

// Cuts in[0, count), which follows whatever went through `c` before, into
// the output, flushing whole lines as it fills.
void cut_input(cutter* c, const unsigned char* in, int count)
{
    int i = 0;
    if (c->lead_pending && count > 0) {
        c->lead_pending = false;
        pending.length = static_cast<int>(cut_pair(c, c->lead, in[0] == '\n' ? 0 : in[0], pending.bytes + pending.length) -
                                          pending.bytes);
        i = in[0] == '\n' ? 0 : 1;
    }
    block_carry carry = carry_from(c);
    static splitter_masks masks[READ_BLOCK / SCAN_BLOCK];
    int blocks = count - i > SCAN_BLOCK ? (count - i - 1) / SCAN_BLOCK : 0;  // each reads the byte after it
    find_splitter_masks(in + i, blocks, masks);
    for (int b = 0; b < blocks; b++, i += SCAN_BLOCK) {
        pending.length = static_cast<int>(cut_block(&carry, in + i, masks[b], pending.bytes + pending.length) - pending.bytes);
        if (pending.length >= OUTPUT_BLOCK)
            flush_lines(false);
    }
    carry_to(c, carry);
    pending.length = static_cast<int>(cut_tail(c, in, i + static_cast<int>(carry.second_byte), count,
                                               pending.bytes + pending.length) -
                                      pending.bytes);
    if (pending.length >= OUTPUT_BLOCK)
        flush_lines(false);
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    int answered = answer_help_or_version(argc, argv, "morphcut", HELP);
    if (answered >= 0)
        return answered;
    binary_stdin();
    binary_stdout();  // the line ends written are the host's already
    pending.lockable = is_regular_file(STDOUT_FD);

    static unsigned char block[READ_BLOCK];
    static cutter cut;
    input_files in = input_from(argc, argv, 1);
    for (;;) {
        int got = read_input(&in, block, READ_BLOCK);
        cut_input(&cut, block, got);
        if (got < READ_BLOCK)
            break;
    }
    // The input's last line may have no line end.
    if (cut.lead_pending) {
        cut.lead_pending = false;
        pending.length = static_cast<int>(cut_pair(&cut, cut.lead, 0, pending.bytes + pending.length) - pending.bytes);
    }
    pending.length = static_cast<int>(end_line(&cut, pending.bytes + pending.length) - pending.bytes);
    flush_lines(true);
    if (close(STDOUT_FD) != 0)
        fail(WRITE_ERROR);
    return in.failed ? 1 : 0;
}
