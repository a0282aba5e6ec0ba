// Random bytes through the real sample reader, each of its ways, checked
// value by value against a plain reading of the same syntax.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "samples.h"

namespace {

bool is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Whitespace-separated, optionally signed decimal integers, each kept
// modulo 256; a sign at the very end adds nothing; anything else fails.
std::vector<unsigned char> reference(const std::uint8_t* data, std::size_t size, bool* failed)
{
    std::vector<unsigned char> out;
    std::size_t i = 0;
    *failed = false;
    for (;;) {
        while (i < size && is_space(data[i]))
            i++;
        if (i == size)
            return out;
        bool negative = data[i] == '-';
        if (data[i] == '+' || data[i] == '-') {
            if (++i == size)
                return out;
        }
        if (!is_digit(data[i])) {
            *failed = true;
            return out;
        }
        int value = 0;
        while (i < size && is_digit(data[i]))
            value = (value * 10 + (data[i++] - '0')) % 256;
        out.push_back(static_cast<unsigned char>(negative ? (256 - value) % 256 : value));
        if (out.size() == MAX_SAMPLES)
            return out;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static unsigned char samples[MAX_SAMPLES];
    bool expected_failed = false;
    std::vector<unsigned char> expected = reference(data, size, &expected_failed);

    for (read_path path : {PATH_BEST, PATH_SSE2, PATH_BYTES}) {
        std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (in == nullptr)
            return 0;  // fmemopen refuses an empty buffer on some C libraries
        bool failed = false;
        int count = read_samples(samples, in, &failed, path);
        std::fclose(in);

        if (failed != expected_failed || count != static_cast<int>(expected.size()))
            std::abort();
        for (int k = 0; k < count; k++) {
            if (samples[k] != expected[static_cast<std::size_t>(k)])
                std::abort();
        }
    }
    return 0;
}
