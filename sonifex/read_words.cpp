// The portable block way, for every processor: the block in eight 64-bit
// words, its bytes classified eight at a time and its values summed as the
// vector ways sum them, a byte of a word for a byte of a register. Words
// are loaded with the first byte lowest, so the same code runs on machines
// of either byte order.
#include <cstring>

#include "simd/byte_words.h"
#include "sonifex/block_plan.h"

namespace {

constexpr int WORDS = SCAN_BLOCK / 8;
constexpr std::uint64_t LOW_DIGITS = 0x0F0F0F0F0F0F0F0Fu;
constexpr std::uint64_t EVEN_BYTES = 0x00FF00FF00FF00FFu;

// Each byte of the block as the byte S places before it; the block starts
// outside any value, so what lies before it counts as no digit.
template <int S>
inline std::uint64_t from_before(const std::uint64_t* x, int word)
{
    std::uint64_t here = x[word] << (8 * S);
    return word == 0 ? here : here | x[word - 1] >> (64 - 8 * S);
}

// The bytes of a and b added byte by byte, modulo 256: the low seven bits
// add without reaching the next byte, the high bits by exclusive or.
inline std::uint64_t add_bytes(std::uint64_t a, std::uint64_t b)
{
    return ((a & ~BYTE_HIGHS) + (b & ~BYTE_HIGHS)) ^ ((a ^ b) & BYTE_HIGHS);
}

// Each byte times k modulo 256: the even and the odd bytes apart, each in
// 16 bits, where 255 * k still fits.
template <unsigned K>
inline std::uint64_t times(std::uint64_t x)
{
    static_assert(255u * K < 65536u, "a product stays in its 16 bits");
    std::uint64_t even = (x & EVEN_BYTES) * K;
    std::uint64_t odd = ((x >> 8) & EVEN_BYTES) * K;
    return (even & EVEN_BYTES) | (odd & EVEN_BYTES) << 8;
}

// The classes of the block, and in each word its digits' values (0 for a
// byte that is no digit) and its digit bytes (0xFF).
block_classes classify_block(const unsigned char* p, std::uint64_t* values, std::uint64_t* digits)
{
    block_classes c = {0, 0, 0, 0, 0};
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

// One step of the doubling: each sum plus the sum S places before it times
// K, where the run of digits reaches that far.
template <int S, unsigned K>
inline void add_before(std::uint64_t* sum, const std::uint64_t* run)
{
    std::uint64_t next[WORDS];
    for (int w = 0; w < WORDS; w++)
        next[w] = add_bytes(sum[w], times<K>(from_before<S>(sum, w) & run[w]));
    std::memcpy(sum, next, sizeof next);
}

// The runs of digits S bytes further back: run[i] stays set where the run
// reaching i also reaches S bytes before i's own reach.
template <int S>
inline void reach_further(std::uint64_t* run)
{
    for (int w = WORDS - 1; w >= 0; w--)
        run[w] &= from_before<S>(run, w);
}

// For every byte that ends a value, that value modulo 256: 10^8 is a
// multiple of 256, so a value's last eight digits are all that count, and
// they are summed by doubling as far as the values reach. A step that no
// run of digits in the block reaches is left out: short values, the usual
// kind, take one or two steps.
void block_remainders(std::uint64_t* sum, const std::uint64_t* digits, std::uint64_t digit_bits)
{
    std::uint64_t runs = digit_bits & digit_bits << 1;  // bit i: digits at i - 1 and i
    if (runs == 0)
        return;
    std::uint64_t run[WORDS];
    for (int w = 0; w < WORDS; w++)
        run[w] = digits[w] & from_before<1>(digits, w);
    add_before<1, 10>(sum, run);
    runs &= runs << 1;  // digits from i - 2 to i
    if (runs == 0)
        return;
    reach_further<1>(run);
    add_before<2, 100>(sum, run);
    runs &= runs << 2;  // digits from i - 4 to i
    if (runs == 0)
        return;
    reach_further<2>(run);
    add_before<4, 10000 % 256>(sum, run);
}

block_classes scan_block_words(const unsigned char* p, unsigned char* remainders)
{
    std::uint64_t sums[WORDS];
    std::uint64_t digits[WORDS];
    block_classes c = classify_block(p, sums, digits);
    block_remainders(sums, digits, c.digit);
    for (int w = 0; w < WORDS; w++)
        store_first_low(remainders + 8 * w, sums[w]);
    return c;
}

const unsigned char* read_blocks_words(const unsigned char* p, const unsigned char* end, long long offset,
                                       unsigned char* samples, int* count, place* at)
{
    return read_blocks<read_block_values<scan_block_words>>(p, end, offset, samples, count, at);
}

}  // namespace

int read_samples_words(unsigned char* samples, std::FILE* in, bool* failed)
{
    return read_samples_with(read_blocks_words, samples, in, failed);
}
