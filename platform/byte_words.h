// Eight bytes at a time, the same way on machines of either byte order.
#ifndef PLATFORM_BYTE_WORDS_H
#define PLATFORM_BYTE_WORDS_H

#include <cstdint>
#include <cstring>

constexpr std::uint64_t BYTE_ONES = 0x0101010101010101u;
constexpr std::uint64_t BYTE_HIGHS = 0x8080808080808080u;

// The 8 bytes at p as one number, the first byte in the low eight bits,
// whatever the machine's order.
inline std::uint64_t load_first_low(const unsigned char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// The high bit of each byte of w that equals c, exactly.
inline std::uint64_t bytes_equal(std::uint64_t w, unsigned char c)
{
    const std::uint64_t low7 = ~BYTE_HIGHS;
    std::uint64_t x = w ^ (c * BYTE_ONES);
    return ~(((x & low7) + low7) | x | low7);
}

#endif
