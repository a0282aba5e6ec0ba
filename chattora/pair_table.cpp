// Reading the corpus file back as a table of adjacent word pairs. The file
// is read a block at a time; each word is one bounded line read, cut at 47
// bytes as the word slots demand.
#include <cstring>

#include "chattora.h"

namespace {

// エラー　ファイルmorph.txtがありません
const char READ_OPEN_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
// 警告　形態素数を10000個に制限します
const char LIMIT_WARNING_BEFORE[] = "\x8C\x78\x8D\x90\x81\x40\x8C\x60\x91\xD4\x91\x66\x90\x94\x82\xF0";
const char LIMIT_WARNING_AFTER[] = "\x8C\xC2\x82\xC9\x90\xA7\x8C\xC0\x82\xB5\x82\xDC\x82\xB7\n";

constexpr int READ_BLOCK = 65536;
constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

struct line_source {
    std::FILE* file;
    unsigned char block[READ_BLOCK];
    int pos;
    int end;
    bool over;  // end of file or a read error
};

bool refill(line_source* src)
{
    if (src->over)
        return false;
    src->pos = 0;
    src->end = static_cast<int>(std::fread(src->block, 1, READ_BLOCK, src->file));
    if (src->end < READ_BLOCK)
        src->over = true;  // at the end, or after a read error, reading stops
    return src->end > 0;
}

// The 8 bytes at p, the first in the low byte, whatever the machine's order.
inline std::uint64_t load_word(const unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
#else
    std::uint64_t w = 0;
    for (int k = 7; k >= 0; k--)
        w = w << 8 | p[k];
    return w;
#endif
}

inline void store_word(unsigned char* p, std::uint64_t w)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &w, 8);
#else
    for (int k = 0; k < 8; k++)
        p[k] = static_cast<unsigned char>(w >> (8 * k));
#endif
}

// The high bit of every byte of w that is zero or a line end: exact for the
// lowest such byte, which is all that is asked of it.
inline std::uint64_t line_or_zero_bytes(std::uint64_t w)
{
    std::uint64_t nl = w ^ ('\n' * ONES);
    return ((w - ONES) & ~w & HIGHS) | ((nl - ONES) & ~nl & HIGHS);
}

// One bounded line read into a word slot: at most WORD_SIZE - 1 bytes, up to
// and including the first "\n". The word is what the read took up to its
// "\n" or its first zero byte, whichever comes first; the rest of the slot
// is NUL. Returns false when the read took nothing.
bool read_word(line_source* src, unsigned char* slot)
{
    std::memset(slot, 0, WORD_SIZE);
    int taken = 0;
    // Eight bytes at a time while none of them ends the word.
    while (taken + 8 <= WORD_SIZE - 1 && src->end - src->pos >= 8) {
        std::uint64_t w = load_word(src->block + src->pos);
        std::uint64_t stops = line_or_zero_bytes(w);
        if (stops != 0) {
            int k = __builtin_ctzll(stops) / 8;
            if (src->block[src->pos + k] == '\n') {  // the usual end of a word
                store_word(slot + taken, k == 0 ? 0 : w & (~std::uint64_t{0} >> (64 - 8 * k)));
                src->pos += k + 1;
                return true;
            }
            break;  // a zero byte: the slow way below
        }
        store_word(slot + taken, w);
        taken += 8;
        src->pos += 8;
    }
    // The rest a byte at a time: near the end of a block, after a zero byte,
    // or for the last bytes of a piece that fills the slot.
    int length = -1;  // where the word ends, once known
    while (taken < WORD_SIZE - 1) {
        if (src->pos == src->end && !refill(src))
            break;
        unsigned char c = src->block[src->pos++];
        if (c == '\n') {
            taken++;
            if (length < 0)
                length = taken - 1;
            break;
        }
        if (c == 0 && length < 0)
            length = taken;
        if (length < 0)
            slot[taken] = c;
        taken++;
    }
    return taken > 0;
}

}  // namespace

int load_pair_table(word_pair* table)
{
    static line_source src;
    src.file = std::fopen(MORPHEME_FILE, "r");
    if (src.file == nullptr)
        fail(READ_OPEN_ERROR);
    src.pos = 0;
    src.end = 0;
    src.over = false;

    // Each word is read straight into the `next` of its entry; the entry
    // after it starts with a copy of it.
    unsigned char first[WORD_SIZE];
    read_word(&src, first);  // an empty file ends the loop below at once
    const unsigned char* previous = first;
    int count = 0;
    while (read_word(&src, table[count].next)) {
        std::memcpy(table[count].prev, previous, WORD_SIZE);
        previous = table[count].next;
        count++;
        if (count == MAX_PAIRS) {
            std::fputs(LIMIT_WARNING_BEFORE, stderr);
            std::fprintf(stderr, "%d", MAX_PAIRS);
            std::fputs(LIMIT_WARNING_AFTER, stderr);
            break;
        }
    }
    std::fclose(src.file);
    return count;
}
