// The block ways of 8, 16 and 32 bytes a register (64-bit words, SSE2,
// AVX2) read a block alike: its bytes classified by the way's own compares
// and every value of it reduced modulo 256 at once, then the plan below,
// worked out on the classes' bit masks. A block stops before a value that
// runs on past it, which the next block then starts with.
#ifndef SONIFEX_BLOCK_PLAN_H
#define SONIFEX_BLOCK_PLAN_H

#include <cstdint>

#include "sonifex/reader.h"

// Bit k for byte k of the block.
struct block_classes {
    std::uint64_t digit = 0;
    std::uint64_t space = 0;
    std::uint64_t sign = 0;
    std::uint64_t minus = 0;
    std::uint64_t line_end = 0;
};

// The classes of the 64 bytes at p and, at every byte that ends a value,
// that value modulo 256.
using block_scanner = block_classes (*)(const unsigned char* p, unsigned char* remainders);

// What the classes of a block say about reading it: how many of its bytes
// to take, the ends of the values among them, which of those values are
// negative. `taken` is 0 when the block is no plain input.
struct block_plan {
    int taken = 0;
    std::uint64_t ends = 0;
    std::uint64_t negative_ends = 0;
    std::uint64_t line_ends = 0;
};

inline block_plan plan_block(const block_classes& c, int count)
{
    block_plan plan;
    if (!is_plain_block(c.digit, c.space, c.sign) || !clear_of_limit(count, 0))
        return plan;
    const std::uint64_t last = std::uint64_t{1} << (SCAN_BLOCK - 1);
    std::uint64_t firsts = value_firsts(c.digit);
    std::uint64_t lasts = value_lasts(c.digit);

    // A value that reaches the block's end is left for the next block.
    int taken = SCAN_BLOCK;
    if (c.digit & last) {
        int first = 63 - __builtin_clzll(firsts);
        taken = first > 0 && ((c.sign >> (first - 1)) & 1) ? first - 1 : first;
    } else if (c.sign & last) {
        taken = SCAN_BLOCK - 1;
    }
    if (taken == 0)
        return plan;  // one value longer than the block
    std::uint64_t inside = taken == SCAN_BLOCK ? ~std::uint64_t{0} : (std::uint64_t{1} << taken) - 1;
    firsts &= inside;
    plan.taken = taken;
    plan.ends = lasts & inside;
    plan.negative_ends = negative_ends_of(plan.ends, c.digit, firsts, c.minus);
    plan.line_ends = c.line_end & inside;
    return plan;
}

// Reads the values of the 64 bytes at p into samples; returns how many bytes
// it took, up to the start of a value that runs on past the block, or 0 when
// the block is no plain input. p is never inside a value.
template <block_scanner SCAN>
__attribute__((always_inline)) inline int read_block_values(const unsigned char* p, long long offset,
                                                            unsigned char* samples, int* count, place* at)
{
    alignas(32) unsigned char remainders[SCAN_BLOCK];
    block_plan plan = plan_block(SCAN(p, remainders), *count);
    if (plan.taken == 0)
        return 0;
    int n = *count;
    if (plan.negative_ends == 0) {
        // Blocks of values without a sign, the usual kind: nothing to negate.
        for (std::uint64_t ends = plan.ends; ends != 0; ends &= ends - 1)
            samples[n++] = remainders[__builtin_ctzll(ends)];
    } else {
        for (std::uint64_t ends = plan.ends; ends != 0; ends &= ends - 1) {
            int end = __builtin_ctzll(ends);
            unsigned negative = static_cast<unsigned>(plan.negative_ends >> end) & 1u;
            samples[n++] = static_cast<unsigned char>((remainders[end] ^ (0u - negative)) + negative);
        }
    }
    *count = n;
    count_lines(plan.line_ends, offset, at);
    return plan.taken;
}

using block_values = int (*)(const unsigned char* p, long long offset, unsigned char* samples, int* count,
                             place* at);

// Reads whole plain blocks from p on while they lie before end, each by
// BLOCK_VALUES (read_block_values or a way's own); returns where it
// stopped, at the start of a value or of what is not plain. Always inlined
// into the way's own entry, which has the way's instructions, so that the
// block is inlined into the loop in turn.
template <block_values BLOCK_VALUES>
__attribute__((always_inline)) inline const unsigned char* walk_plain_blocks(const unsigned char* p,
                                                                             const unsigned char* end, long long offset,
                                                                             unsigned char* samples, int* count,
                                                                             place* at)
{
    while (end - p >= SCAN_BLOCK) {
        int taken = BLOCK_VALUES(p, offset, samples, count, at);
        if (taken == 0)
            break;
        p += taken;
        offset += taken;
    }
    return p;
}

#endif
