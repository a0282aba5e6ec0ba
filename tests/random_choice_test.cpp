/*
 * Checks a pseudo-random sequence against fixed values, and the scaling of a draw r to r * n /
 * 32767 cut to an integer. The generator's state is shared by all callers, so each test that draws
 * seeds it first, and seeding again with the same number replays the same sequence. scale_draw
 * takes r as an argument, so its tests walk whole ranges of r without the generator. Two
 * independent calculations, one in integers and one in long double, check it over the same list of
 * sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chattora/random_choice.h"

namespace {

TEST(Random, SeedingTakesOneStepFirst)
{
    seed_random(RANDOM_SEED);
    for (int expected : {11478, 28745, 18943, 27477, 10077})
        EXPECT_EQ(next_random(), expected);
}

TEST(Random, FirstDrawsOfARun)
{
    seed_random(RANDOM_SEED);
    // 11478 * 5 / 32767 is about 1.75, cut to 1; the next draw gives 28745 * 6 / 32767, about
    // 5.26, cut to 5.
    EXPECT_EQ(random_below(5), 1);  // r = 11478
    EXPECT_EQ(random_below(6), 5);  // r = 28745
}

// Each r from first_r to last_r, both included, must scale to value for this n.
struct range_case {
    int n;
    int first_r;
    int last_r;
    int value;
};

TEST(Random, DrawsMapToEvenRanges)
{
    // The edges lie where r * n passes a multiple of 32767: 6553 * 5 = 32765 still gives 0, 6554 *
    // 5 = 32770 gives 1.
    const range_case cases[] = {
        {5, 0, 6553, 0},      {5, 6554, 13106, 1},  {5, 13107, 19660, 2},
        {5, 19661, 26213, 3}, {5, 26214, 32766, 4}, {2, 0, 16383, 0},
        {2, 16384, 32766, 1}, {1, 0, 32766, 0},
    };
    for (const range_case& c : cases) {
        for (int r = c.first_r; r <= c.last_r; r++)
            ASSERT_EQ(scale_draw(r, c.n), c.value) << "r " << r << " n " << c.n;
    }
}

TEST(Random, ExactMultiplesOf32767RoundJustBelow)
{
    // 151 * 217 is exactly 32767, so the true quotient is 1, yet the result is 0.
    EXPECT_EQ(scale_draw(151, 217), 0);
    EXPECT_EQ(scale_draw(23405, 21), 14);
    EXPECT_EQ(scale_draw(1085, 151), 4);
    EXPECT_EQ(scale_draw(0, 217), 0);
}

TEST(Random, TheLargestDrawIsThrownAway)
{
    // The largest draw scales to n itself, one past the range 0 to n - 1.
    for (int n : {1, 5, 10000})
        EXPECT_EQ(scale_draw(RANDOM_MAX, n), n);
    // A seed whose first value is 32767: random_below must take the next one.
    std::uint32_t seed = 0;
    for (;; seed++) {
        seed_random(seed);
        if (next_random() == RANDOM_MAX)
            break;
    }
    // Replay from the seed found, skip the 32767 and keep the value after it; the second replay
    // must make random_below arrive at that same value.
    seed_random(seed);
    next_random();
    int second = next_random();
    seed_random(seed);
    EXPECT_EQ(random_below(10000), scale_draw(second, 10000));
}

TEST(Random, EachDrawOfOneStillTakesAValue)
{
    seed_random(RANDOM_SEED);
    EXPECT_EQ(random_below(1), 0);
    EXPECT_EQ(random_below(1), 0);
    EXPECT_EQ(next_random(), 18943);  // the third value of the sequence
}

const int SIZES[] = {1,   2,   3,    4,    5,    6,    7,     8,     9,     10,   14,   21,
                     31,  62,  93,   151,  217,  302,  453,   1057,  4681,  100,  1000,
                     9999, 10000, 32766, 32767, 32768, 65534, 1000000, 2147483647};

// Where n shares no factor with 32767 = 7 * 31 * 151 the value is the plain
// quotient; elsewhere it is the quotient or, at exact multiples only, one less.
TEST(Random, WholeTableAgainstTheQuotient)
{
    for (int n : SIZES) {
        for (int r = 0; r < RANDOM_MAX; r++) {
            // The product needs 64 bits: 32766 * 2147483647 overflows an int.
            long long product = static_cast<long long>(r) * n;
            int quotient = static_cast<int>(product / RANDOM_MAX);
            int v = scale_draw(r, n);
            if (product % RANDOM_MAX != 0 || r == 0)
                ASSERT_EQ(v, quotient) << "r " << r << " n " << n;
            else
                ASSERT_TRUE(v == quotient || v == quotient - 1) << "r " << r << " n " << n;
        }
    }
}

// The same table in a floating type with a 64-bit significand, where the
// machine has one.
TEST(Random, WholeTableAgainstExtendedPrecision)
{
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double has no 64-bit significand here";
    // 1/32767 is the sum of 2^-15, 2^-30, 2^-45 and so on; these are its first five terms scaled
    // by 2^78, as many as 64 bits hold.
    const std::uint64_t s = (std::uint64_t{1} << 63) + (std::uint64_t{1} << 48) + (std::uint64_t{1} << 33) +
                            (std::uint64_t{1} << 18) + (std::uint64_t{1} << 3);
    const long double scale = std::ldexp(static_cast<long double>(s), -78);
    for (int n : SIZES) {
        for (int r = 0; r <= RANDOM_MAX; r++) {
            // Storing each product in a volatile rounds it to long double before the next step;
            // the results depend on both roundings.
            volatile long double x = static_cast<long double>(r) * scale;
            volatile long double y = x * static_cast<long double>(n);
            ASSERT_EQ(scale_draw(r, n), static_cast<int>(y)) << "r " << r << " n " << n;
        }
    }
}

}  // namespace
