// The run filter's mode of a fuzz input, taken off its front, and what the
// plain rules give in it.
#ifndef FUZZ_SIFT_MODES_H
#define FUZZ_SIFT_MODES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_bytes.h"
#include "runsift/sift.h"
#include "tests/run_reference.h"

// One byte: the filter's own runs, whole runs, or whole runs of kanji or
// of katakana alone.
inline sift_mode take_sift_mode(const std::uint8_t** data, std::size_t* size)
{
    const std::uint32_t k = take_number(data, size, 1) % 4;
    sift_mode mode;
    mode.whole = k != 0;
    mode.kanji = k != 3;
    mode.katakana = k != 2;
    return mode;
}

inline std::string reference_in_mode(const std::string& input, const sift_mode& mode)
{
    return mode.whole ? reference_whole_runs(input, mode.kanji, mode.katakana) : reference_runs(input);
}

#endif
