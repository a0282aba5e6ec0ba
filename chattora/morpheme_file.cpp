// The corpus file: each text is cut into morphemes by character class, one
// per line, and appended. The file only ever grows.
#include <cstdlib>
#include <cstring>

#include "chattora.h"
#include "sjis_scan.h"

const char MORPHEME_FILE[] = "morph.txt";

namespace {

// エラー　ファイルmorph.txtのオープンに失敗しました
const char APPEND_OPEN_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xCC\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\n";
// エラー　ファイルmorph.txtに書き込めません
const char APPEND_WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8Bmorph.txt"
    "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

const unsigned char MARKS[][2] = {
    {0x81, 0x44},  // ．
    {0x81, 0x42},  // 。
    {0x81, 0x43},  // ，
    {0x81, 0x41},  // 、
};

// The double-byte copy of a text: a lone lead byte at the text's end becomes
// a pair with the terminating zero, and one more byte holds the terminator.
constexpr int PAIRS_SIZE = TEXT_SIZE + 2;

// A pair writes at most a line end, its two bytes and a line end, and a text
// has at most TEXT_SIZE / 2 pairs. One stream buffer of this size holds a
// whole append, so the file receives it in a single write and texts of runs
// that share the directory interleave only whole.
constexpr int APPEND_MAX = 4 * (TEXT_SIZE / 2);

void write_pair(const unsigned char* pair, std::FILE* stream)
{
    std::putc(pair[0], stream);
    std::putc(pair[1], stream);
}

}  // namespace

[[noreturn]] void fail(const char* message)
{
    std::fflush(stdout);
    std::fputs(message, stderr);
    std::exit(1);
}

bool is_punctuation(const unsigned char* pair)
{
    for (const unsigned char* mark : MARKS) {
        if (pair[0] == mark[0] && pair[1] == mark[1])
            return true;
    }
    return false;
}

void write_morphemes(const unsigned char* pairs, std::FILE* stream)
{
    char_class prev = class_at(pairs, 0);
    int i = 0;
    while (i < TEXT_SIZE && pairs[i] != 0) {
        if (is_punctuation(pairs + i)) {
            std::putc('\n', stream);
            write_pair(pairs + i, stream);
            std::putc('\n', stream);
            i += 2;
            prev = class_at(pairs, i);
        } else {
            char_class cur = class_at(pairs, i);
            if (cur != prev) {
                std::putc('\n', stream);
                prev = cur;
            }
            write_pair(pairs + i, stream);
            i += 2;
        }
    }
}

void append_morphemes(const unsigned char* text)
{
    std::FILE* file = std::fopen(MORPHEME_FILE, "a");
    if (file == nullptr)
        fail(APPEND_OPEN_ERROR);
    char buffer[APPEND_MAX + 1];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);

    unsigned char pairs[PAIRS_SIZE];
    extract_double_bytes(pairs, text, bounded_length(text, TEXT_SIZE));
    write_morphemes(pairs, file);

    bool write_failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || write_failed)
        fail(APPEND_WRITE_ERROR);
}
