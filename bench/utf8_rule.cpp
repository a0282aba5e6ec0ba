// The rule that tells UTF-8 lines from Shift-JIS, measured: with no
// argument, how many lines of standard input it takes for UTF-8, and the
// first few of them by number; with --generated, how many of the strings
// of two and of three code page 932 kana or kanji whose bytes are valid
// UTF-8 it takes for UTF-8, every such string made here.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scan/utf8_lines.h"

namespace {

constexpr int SHOWN = 5;

int lines_of_input()
{
    long long lines = 0, taken = 0;
    std::string line;
    for (int c = std::getchar();; c = std::getchar()) {
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (c == EOF && line.empty())
            break;
        lines++;
        if (line_looks_utf8(reinterpret_cast<const unsigned char*>(line.data()), static_cast<int>(line.size()))) {
            if (++taken <= SHOWN)
                std::printf("line %lld looks like UTF-8\n", lines);
        }
        line.clear();
        if (c == EOF)
            break;
    }
    std::printf("%lld lines, %lld taken for UTF-8\n", lines, taken);
    return 0;
}

// The kana (hiragana, katakana) and kanji of the code page, as their codes.
std::vector<unsigned> kana_and_kanji()
{
    std::vector<unsigned> codes;
    for (unsigned lead = 0x81; lead <= 0xFC; lead++) {
        for (unsigned trail = 0x40; trail <= 0xFC; trail++) {
            unsigned point = point_of_pair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            bool kana = (point >= 0x3041 && point <= 0x3096) || (point >= 0x30A1 && point <= 0x30F6);
            bool kanji = (point >= 0x4E00 && point <= 0x9FFF) || (point >= 0xF900 && point <= 0xFAFF);
            if (kana || kanji)
                codes.push_back(lead << 8 | trail);
        }
    }
    return codes;
}

// Where a UTF-8 decoder stands: the continuation bytes still to come and
// the range of the next; need -1 once the bytes are no UTF-8.
struct utf8_state {
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
};

utf8_state after(utf8_state s, unsigned char b)
{
    if (s.need < 0)
        return s;
    if (s.need > 0) {
        if (b < s.lo || b > s.hi)
            return {-1, 0, 0};
        return {s.need - 1, 0x80, 0xBF};
    }
    if (b < 0x80)
        return s;
    if (b >= 0xC2 && b <= 0xDF)
        return {1, 0x80, 0xBF};
    if (b >= 0xE0 && b <= 0xEF)
        return {2, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80), static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    if (b >= 0xF0 && b <= 0xF4)
        return {3, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80), static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    return {-1, 0, 0};
}

utf8_state after_code(utf8_state s, unsigned code)
{
    return after(after(s, static_cast<unsigned char>(code >> 8)), static_cast<unsigned char>(code & 0xFF));
}

bool taken(const unsigned char* bytes, int count)
{
    return line_looks_utf8(bytes, count);
}

int generated()
{
    const std::vector<unsigned> codes = kana_and_kanji();
    long long strings[2] = {0, 0}, utf8[2] = {0, 0};
    unsigned char bytes[6];
    for (unsigned a : codes) {
        utf8_state s1 = after_code(utf8_state(), a);
        if (s1.need < 0)
            continue;
        bytes[0] = static_cast<unsigned char>(a >> 8);
        bytes[1] = static_cast<unsigned char>(a & 0xFF);
        for (unsigned b : codes) {
            utf8_state s2 = after_code(s1, b);
            if (s2.need < 0)
                continue;
            bytes[2] = static_cast<unsigned char>(b >> 8);
            bytes[3] = static_cast<unsigned char>(b & 0xFF);
            if (s2.need == 0) {
                strings[0]++;
                utf8[0] += taken(bytes, 4);
            }
            for (unsigned c : codes) {
                utf8_state s3 = after_code(s2, c);
                if (s3.need != 0)
                    continue;
                bytes[4] = static_cast<unsigned char>(c >> 8);
                bytes[5] = static_cast<unsigned char>(c & 0xFF);
                strings[1]++;
                utf8[1] += taken(bytes, 6);
            }
        }
    }
    for (int k = 0; k < 2; k++)
        std::printf("%d characters: %lld strings valid as UTF-8, %lld taken for UTF-8: %.3f%% taken for Shift-JIS\n",
                    k + 2, strings[k], utf8[k], 100.0 * static_cast<double>(strings[k] - utf8[k]) / static_cast<double>(strings[k]));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--generated") == 0)
        return generated();
    return lines_of_input();
}
