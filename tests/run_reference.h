// The run filter computed the plain way, over the whole input at once: the
// input up to its first 0xFF plus the end marker, extracted into one
// double-byte string, then every pair visited in order. The block-wise
// program must give exactly these bytes.
#ifndef TESTS_RUN_REFERENCE_H
#define TESTS_RUN_REFERENCE_H

#include <string>
#include <vector>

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

#endif
