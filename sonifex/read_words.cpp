// The portable block way, for every processor: the block in eight 64-bit
// words, its bytes classified eight at a time and its values summed as the
// vector ways sum them, a byte of a word for a byte of a register. Words
// are loaded with the first byte lowest, so the same code runs on machines
// of either byte order.
#include "simd/byte_words.h"
#include "sonifex/block_doubling.h"
#include "sonifex/block_plan.h"

namespace words {

namespace {

constexpr int WORDS = SCAN_BLOCK / 8;
constexpr std::uint64_t LOW_DIGITS = 0x0F0F0F0F0F0F0F0Fu;
constexpr std::uint64_t EVEN_BYTES = 0x00FF00FF00FF00FFu;

// The block in eight words, for the doubling.
struct word_lanes {
    using lane = std::uint64_t;
    static constexpr int LANES = WORDS;

    template <int S>
    static lane before(const lane* x, int word)
    {
        lane here = x[word] << (8 * S);
        return word == 0 ? here : here | x[word - 1] >> (64 - 8 * S);
    }

    // The low seven bits add without reaching the next byte, the high bits
    // by exclusive or.
    static lane add(lane a, lane b)
    {
        return ((a & ~BYTE_HIGHS) + (b & ~BYTE_HIGHS)) ^ ((a ^ b) & BYTE_HIGHS);
    }

    static lane both(lane a, lane b)
    {
        return a & b;
    }

    // The even and the odd bytes apart, each in 16 bits, where 255 * K still fits.
    template <unsigned K>
    static lane times(lane x)
    {
        static_assert(255u * K < 65536u, "a product stays in its 16 bits");
        lane even = (x & EVEN_BYTES) * K;
        lane odd = ((x >> 8) & EVEN_BYTES) * K;
        return (even & EVEN_BYTES) | (odd & EVEN_BYTES) << 8;
    }
};

// The classes of the block, and in each word its digits' values (0 for a
// byte that is no digit) and its digit bytes (0xFF).
block_classes classify_block(const unsigned char* p, std::uint64_t* values, std::uint64_t* digits)
{
    block_classes c;
    for (int word = 0; word < WORDS; word++) {
        std::uint64_t w = load_first_low(p + 8 * word);
        std::uint64_t digit = bytes_within(w, '0', '9');
        std::uint64_t minus = bytes_equal(w, '-');
        std::uint64_t line_end = bytes_equal(w, '\n');
        std::uint64_t space = bytes_within(w, '\t', '\r') | bytes_equal(w, ' ');
        int shift = 8 * word;
        c.digit |= byte_bits(digit) << shift;
        c.space |= byte_bits(space) << shift;
        c.sign |= byte_bits(minus | bytes_equal(w, '+')) << shift;
        c.minus |= byte_bits(minus) << shift;
        c.line_end |= byte_bits(line_end) << shift;
        digits[word] = (digit >> 7) * 0xFF;
        values[word] = w & LOW_DIGITS & digits[word];
    }
    return c;
}

block_classes scan_block(const unsigned char* p, unsigned char* remainders)
{
    std::uint64_t sums[WORDS];
    std::uint64_t digits[WORDS];
    block_classes c = classify_block(p, sums, digits);
    block_remainders<word_lanes>(sums, digits, c.digit);
    for (int w = 0; w < WORDS; w++)
        store_first_low(remainders + 8 * w, sums[w]);
    return c;
}

const unsigned char* read_blocks(const unsigned char* p, const unsigned char* end, long long offset,
                                 unsigned char* samples, int* count, place* at)
{
    return walk_plain_blocks<read_block_values<scan_block>>(p, end, offset, samples, count, at);
}

}  // namespace

sample_reading read_samples(unsigned char* samples, int fd)
{
    return read_samples_with(read_blocks, samples, fd);
}

}  // namespace words
