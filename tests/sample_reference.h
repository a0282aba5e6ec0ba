// The sample reader's syntax the plain way, a byte at a time over the whole
// input: whitespace-separated, optionally signed decimal integers, each kept
// modulo 256; a sign at the very end adds nothing; anything else fails, at
// a line and column counted in bytes from 1. The block-wise reader must
// give exactly these samples and this failure.
#ifndef TESTS_SAMPLE_REFERENCE_H
#define TESTS_SAMPLE_REFERENCE_H

#include <cstddef>
#include <vector>

#include "sonifex/samples.h"  // MAX_SAMPLES

struct reference_reading {
    std::vector<unsigned char> samples;
    bool failed = false;
    long line = 1;    // of the value that failed
    long column = 0;
    std::vector<unsigned char> met;  // its bytes up to the one that is no digit
    std::size_t end = 0;  // just after the last value read
};

inline reference_reading reference_samples(const unsigned char* data, std::size_t size)
{
    auto is_space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto is_digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    reference_reading r;
    std::size_t line_start = 0;
    std::size_t i = 0;
    for (;;) {
        for (; i < size && is_space(data[i]); i++) {
            if (data[i] == '\n') {
                r.line++;
                line_start = i + 1;
            }
        }
        if (i == size)
            return r;
        std::size_t start = i;
        bool negative = data[i] == '-';
        if (data[i] == '+' || data[i] == '-') {
            if (++i == size)
                return r;
        }
        if (!is_digit(data[i])) {
            r.failed = true;
            r.column = static_cast<long>(start - line_start + 1);
            r.met.assign(data + start, data + i + 1);
            return r;
        }
        int value = 0;
        while (i < size && is_digit(data[i]))
            value = (value * 10 + (data[i++] - '0')) % 256;
        r.samples.push_back(static_cast<unsigned char>(negative ? (256 - value) % 256 : value));
        r.end = i;
        if (r.samples.size() == MAX_SAMPLES)
            return r;
    }
}

#endif
