// The run filter computed the plain way, over the whole input at once: the
// input up to its first 0xFF plus the end marker, extracted into one
// double-byte string, then every pair visited in order. The block-wise
// program must give exactly these bytes.
#ifndef TESTS_RUN_REFERENCE_H
#define TESTS_RUN_REFERENCE_H

#include <string>
#include <vector>

#include "runsift/sift.h"
#include "scan/sjis_scan.h"

inline std::string reference_runs(const std::string& input)
{
    std::string data = input.substr(0, input.find('\xFF'));
    std::vector<unsigned char> in(data.begin(), data.end());
    in.push_back(0xFF);  // the end marker
    in.push_back(0);     // never read: the marker is no lead byte
    std::vector<unsigned char> pairs(in.size() + 2);
    extract_double_bytes(pairs.data(), in.data(), static_cast<int>(data.size() + 1));

    std::string out;
    char_class prev = classify_pair_kana_mark(pairs[0], pairs[0] ? pairs[1] : 0);
    for (std::size_t i = 0; pairs[i] != 0; i += 2) {
        char_class cur = classify_pair_kana_mark(pairs[i], pairs[i + 1]);
        if (cur == CLASS_KANJI || cur == CLASS_KATAKANA) {
            out += static_cast<char>(pairs[i]);
            out += static_cast<char>(pairs[i + 1]);
        }
        if (cur != prev && prev != CLASS_OTHER)
            out += '\n';
        prev = cur;
    }
    return out;
}

// Whole runs the plain way: the input up to its first 0xFF read as
// characters (a lead byte and the byte after it, 0xFF too, or a single
// byte), each run of consecutive kept characters of one class written whole
// with a line end after it. Kept: kanji (with 仝 々 〆 〇 ヵ ヶ) when
// `kanji`, katakana and ー when `katakana`.
inline std::string reference_whole_runs(const std::string& input, bool kanji = true, bool katakana = true)
{
    std::string out;
    char_class run = CLASS_OTHER;
    for (std::size_t i = 0; i < input.size() && input[i] != '\xFF';) {
        const unsigned char a = static_cast<unsigned char>(input[i]);
        char_class c = CLASS_OTHER;
        std::size_t length = 1;
        if (is_lead_byte(a)) {
            const unsigned char b = i + 1 < input.size() ? static_cast<unsigned char>(input[i + 1]) : 0xFF;
            const bool mark = a == 0x81 && b >= 0x57 && b <= 0x5A;
            const bool counter = a == 0x83 && (b == 0x95 || b == 0x96);
            if (a >= 0x88 || mark || counter)
                c = kanji ? CLASS_KANJI : CLASS_OTHER;
            else if ((a == 0x83 && b >= 40 && b <= 150) || (a == 0x81 && b == 0x5B))  // katakana: trail bytes 40 to 150, as the filter has them
                c = katakana ? CLASS_KATAKANA : CLASS_OTHER;
            length = 2;
        }
        if (run != CLASS_OTHER && c != run)
            out += '\n';
        if (c != CLASS_OTHER)
            out += std::string{static_cast<char>(a), static_cast<char>(i + 1 < input.size() ? input[i + 1] : '\xFF')};
        run = c;
        if (length == 2 && (i + 1 >= input.size() || input[i + 1] == '\xFF'))
            break;  // a lead byte takes 0xFF, or the end, as its second byte, and the input ends there
        i += length;
    }
    if (run != CLASS_OTHER)
        out += '\n';
    return out;
}

// The modes: the filter's own runs, and whole runs of both classes or one.
struct mode_case {
    const char* name;
    sift_mode mode;
};

inline std::vector<mode_case> all_sift_modes()
{
    sift_mode whole;
    whole.whole = true;
    sift_mode kanji = whole;
    kanji.katakana = false;
    sift_mode katakana = whole;
    katakana.kanji = false;
    return {{"runs", sift_mode()}, {"--whole", whole}, {"--kanji", kanji}, {"--katakana", katakana}};
}

#endif
