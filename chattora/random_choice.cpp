// The random source: a 32-bit linear congruential generator, and the
// scaling of its 15-bit values to 0..n-1 exactly as 64-bit-significand
// arithmetic does it. The scaling is done in integers, so the result is the
// same whether or not the compiler's long double has a 64-bit significand.
#include "chattora/random_choice.h"

namespace {

std::uint32_t random_state;

// RANDOM_SCALE = S * 2^-78, the 64-bit-significand number nearest 1/32767.
constexpr std::uint64_t SCALE_SIGNIFICAND = (std::uint64_t{1} << 63) + (std::uint64_t{1} << 48) +
                                            (std::uint64_t{1} << 33) + (std::uint64_t{1} << 18) +
                                            (std::uint64_t{1} << 3);
constexpr int SCALE_EXPONENT = 78;

// An unsigned integer of up to 128 bits.
struct wide {
    std::uint64_t high;
    std::uint64_t low;
};

wide multiply(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
    std::uint64_t b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
    std::uint64_t lo_lo = a_lo * b_lo;
    std::uint64_t hi_lo = a_hi * b_lo;
    std::uint64_t lo_hi = a_lo * b_hi;
    std::uint64_t hi_hi = a_hi * b_hi;
    std::uint64_t middle = (lo_lo >> 32) + (hi_lo & 0xFFFFFFFFu) + (lo_hi & 0xFFFFFFFFu);
    wide w;
    w.low = (middle << 32) | (lo_lo & 0xFFFFFFFFu);
    w.high = hi_hi + (hi_lo >> 32) + (lo_hi >> 32) + (middle >> 32);
    return w;
}

int bit_length(wide w)
{
    int bits = 0;
    for (std::uint64_t v = w.high; v != 0; v >>= 1)
        bits++;
    if (bits > 0)
        return bits + 64;
    for (std::uint64_t v = w.low; v != 0; v >>= 1)
        bits++;
    return bits;
}

// w / 2^shift rounded to nearest, ties to even (shift from 1 to 63; w below 2^127).
std::uint64_t shift_rounded(wide w, int shift)
{
    std::uint64_t quotient = (w.low >> shift) | (w.high << (64 - shift));
    std::uint64_t remainder = w.low & ((std::uint64_t{1} << shift) - 1);
    std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
        quotient++;  // wraps to 0 exactly when the true result is 2^64
    return quotient;
}

// Rounds w to a 64-bit significand: returns it with *exponent such that the
// value is significand * 2^exponent.
std::uint64_t round_to_significand(wide w, int* exponent)
{
    int excess = bit_length(w) - 64;
    if (excess <= 0) {
        *exponent = 0;
        return w.low;
    }
    std::uint64_t significand = shift_rounded(w, excess);
    if (significand == 0) {  // rounding carried out to 2^64
        significand = std::uint64_t{1} << 63;
        excess++;
    }
    *exponent = excess;
    return significand;
}

}  // namespace

void seed_random(std::uint32_t seed)
{
    random_state = seed;
    next_random();  // the first step's value is thrown away
}

int next_random()
{
    random_state = random_state * RANDOM_MULTIPLIER + 1u;
    return static_cast<int>((random_state >> 16) & 0x7FFFu);
}

int scale_draw(int r, int n)
{
    int e1 = 0;
    int e2 = 0;
    std::uint64_t x = round_to_significand(multiply(static_cast<std::uint64_t>(r), SCALE_SIGNIFICAND), &e1);
    std::uint64_t y = round_to_significand(multiply(x, static_cast<std::uint64_t>(n)), &e2);
    int shift = SCALE_EXPONENT - e1 - e2;
    return shift >= 64 ? 0 : static_cast<int>(y >> shift);
}

int random_below(int n)
{
    for (;;) {
        int v = scale_draw(next_random(), n);
        if (v != n)
            return v;
    }
}
