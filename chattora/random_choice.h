// The program's own random source, seeded the same way on every run.
#ifndef CHATTORA_RANDOM_CHOICE_H
#define CHATTORA_RANDOM_CHOICE_H

#include <cstdint>

constexpr std::uint32_t RANDOM_SEED = 32768;
constexpr std::uint32_t RANDOM_MULTIPLIER = 22695477;
constexpr int RANDOM_MAX = 32767;

void seed_random(std::uint32_t seed);
int next_random();
// The value that a draw r (0 to RANDOM_MAX) gives for n: r scaled by the
// 64-bit-significand nearest to 1/32767, times n, each product rounded to a
// 64-bit significand, then truncated. n when r is RANDOM_MAX.
int scale_draw(int r, int n);
// 0 to n - 1, for n of at least 1.
int random_below(int n);

#endif
