// Eight bytes at a time, the same way on machines of either byte order:
// loads and stores, compares, and the bits of their masks gathered and counted.
#ifndef SIMD_BYTE_WORDS_H
#define SIMD_BYTE_WORDS_H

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

// Stores w's 8 bytes at p, the low eight bits first, as load_first_low
// loads them.
inline void store_first_low(unsigned char* p, std::uint64_t w)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    std::memcpy(p, &w, 8);
}

// The high bit of each byte of w that equals c, exactly.
inline std::uint64_t bytes_equal(std::uint64_t w, unsigned char c)
{
    const std::uint64_t low7 = ~BYTE_HIGHS;
    std::uint64_t x = w ^ (c * BYTE_ONES);
    return ~(((x & low7) + low7) | x | low7);
}

// The high bit of each byte of w from lo to hi, both in the same half
// (below 0x80, or from it on). Each byte's low seven bits plus (0x80 - lo)
// carry into its high bit from lo on, and never into the next byte.
inline std::uint64_t bytes_within_half(std::uint64_t w, unsigned lo, unsigned hi)
{
    std::uint64_t x = w & ~BYTE_HIGHS;
    std::uint64_t at_least = (x + (0x80 - (lo & 0x7F)) * BYTE_ONES) & BYTE_HIGHS;
    std::uint64_t above = (x + (0x7F - (hi & 0x7F)) * BYTE_ONES) & BYTE_HIGHS;
    std::uint64_t in_half = (lo & 0x80) ? w & BYTE_HIGHS : ~w & BYTE_HIGHS;
    return at_least & ~above & in_half;
}

// The high bit of each byte of w from lo to hi.
inline std::uint64_t bytes_within(std::uint64_t w, unsigned lo, unsigned hi)
{
    if (lo < 0x80 && hi >= 0x80)
        return bytes_within_half(w, lo, 0x7F) | bytes_within_half(w, 0x80, hi);
    return bytes_within_half(w, lo, hi);
}

// The bits set in v: the instruction where the build may use it, else a
// sum of neighbouring bits that takes no branch, whatever the count.
inline int count_bits(std::uint64_t v)
{
#if defined(__POPCNT__)
    return __builtin_popcountll(v);
#else
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((v * 0x0101010101010101u) >> 56);
#endif
}

// One bit for each byte whose high bit is set in m, the first byte's lowest.
inline std::uint64_t byte_bits(std::uint64_t m)
{
    return ((m >> 7) * 0x0102040810204080u) >> 56;
}

#endif
