// Taking numbers off the front of a fuzz input.
#ifndef FUZZ_FUZZ_BYTES_H
#define FUZZ_FUZZ_BYTES_H

#include <cstddef>
#include <cstdint>

// The first `count` bytes of the input (count at most 4, and at most *size)
// as a big-endian number; the input then starts after them.
inline std::uint32_t take_number(const std::uint8_t** data, std::size_t* size, int count)
{
    std::uint32_t value = 0;
    for (int k = 0; k < count; k++)
        value = value << 8 | (*data)[k];
    *data += count;
    *size -= static_cast<std::size_t>(count);
    return value;
}

#endif
