#include "samples.h"

#include "byte_words.h"
#include "cpu_features.h"

#include <cstring>

#if defined(__SSE2__) && !defined(SUITE_NO_VECTOR)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace {

// 警告：入力データ数が最大値に達しました
const char LIMIT_WARNING[] =
    "\x8C\x78\x8D\x90\x81\x46\x93\xFC\x97\xCD\x83\x66\x81\x5B\x83\x5E\x90\x94\x82\xAA"
    "\x8D\xC5\x91\xE5\x92\x6C\x82\xC9\x92\x42\x82\xB5\x82\xDC\x82\xB5\x82\xBD\n";
// エラー　入力の%ld行%ld桁目が整数ではありません
const char BAD_VALUE_BEFORE_LINE[] = "\x83\x47\x83\x89\x81\x5B\x81\x40\x93\xFC\x97\xCD\x82\xCC";
const char BAD_VALUE_BEFORE_COLUMN[] = "\x8D\x73";
const char BAD_VALUE_AFTER[] =
    "\x8C\x85\x96\xDA\x82\xAA\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
// エラー　標準入力を読み込めません
const char READ_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x93\xFC\x97\xCD\x82\xF0"
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

constexpr int INPUT_BLOCK = 65536;
constexpr int PAD = 8;  // zero bytes after the data: digits are read 8 at a time
constexpr int END_OF_INPUT = -1;

// The input, a block at a time. Zero bytes stand after the block's data,
// neither white space nor digits, so the scanning loops stop there without
// testing the end; only then do they ask whether it is the end of the block.
struct byte_source {
    std::FILE* in;
    unsigned char block[INPUT_BLOCK + PAD];
    const unsigned char* end;
    long long block_offset;  // offset in the input of block[0]
    bool failed;
};

// Reads the next block; returns its start, or nullptr at the end of the
// input or after a read error.
const unsigned char* refill(byte_source* src)
{
    if (src->failed)
        return nullptr;
    src->block_offset += src->end - src->block;
    std::size_t got = std::fread(src->block, 1, INPUT_BLOCK, src->in);
    if (std::ferror(src->in))
        src->failed = true;
    src->end = src->block + got;
    std::memset(src->block + got, 0, PAD);
    return got > 0 ? src->block : nullptr;
}

inline bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Where we are, for the message that names a byte that is no number. Line
// ends only ever appear between values, so counting them while skipping
// white space is enough.
struct place {
    long line;
    long long line_start;  // offset of the line's first byte
};

constexpr std::uint64_t ONES = BYTE_ONES;

// How many of the word's bytes, from the first, are ASCII digits.
inline int leading_digits(std::uint64_t word)
{
    // A digit byte has high nibble 3, and keeps it when 6 is added.
    std::uint64_t high = word & (0xF0 * ONES);
    std::uint64_t carried = ((word + 0x06 * ONES) & (0xF0 * ONES)) >> 4;
    std::uint64_t off = (high | carried) ^ (0x33 * ONES);  // zero bytes are digits
    std::uint64_t nonzero = (((off & (0x7F * ONES)) + 0x7F * ONES) | off) & (0x80 * ONES);
    return nonzero == 0 ? 8 : __builtin_ctzll(nonzero) / 8;
}

constexpr std::uint64_t HIGHS = BYTE_HIGHS;

// The high bit of each byte of w that is white space: a blank, or tab to
// carriage return.
inline std::uint64_t space_bytes(std::uint64_t w)
{
    std::uint64_t low = w & (0x7F * ONES);
    std::uint64_t from_tab = low + (0x80 - '\t') * ONES;     // high bit: at least '\t'
    std::uint64_t past_cr = low + (0x80 - '\r' - 1) * ONES;  // high bit: past '\r'
    std::uint64_t control = from_tab & ~past_cr & ~w & HIGHS;
    return bytes_equal(w, ' ') | control;
}

// Skips white space, eight bytes at a time; returns the next byte, or
// END_OF_INPUT with *p null. The padding after the data is no white space.
int skip_space(byte_source* src, const unsigned char** at_byte, place* at)
{
    const unsigned char* p = *at_byte;
    for (;;) {
        std::uint64_t w = load_first_low(p);
        std::uint64_t stops = ~space_bytes(w) & HIGHS;
        int k = stops == 0 ? 8 : __builtin_ctzll(stops) / 8;
        std::uint64_t skipped = k == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1;
        std::uint64_t line_ends = bytes_equal(w, '\n') & skipped;
        int lines = static_cast<int>(((line_ends >> 7) * ONES) >> 56);  // one bit a byte: add the bytes
        long long after_last = src->block_offset + (p - src->block) + (63 - __builtin_clzll(line_ends | 1)) / 8 + 1;
        at->line += lines;
        at->line_start = lines > 0 ? after_last : at->line_start;
        p += k;
        if (k == 8)
            continue;
        if (p < src->end || (p = refill(src)) == nullptr)
            break;
    }
    *at_byte = p;
    return p == nullptr ? END_OF_INPUT : *p;
}

// The byte after a sign; END_OF_INPUT with *p null at the end.
int next_byte(byte_source* src, const unsigned char** at_byte)
{
    const unsigned char* p = *at_byte + 1;
    if (p == src->end)
        p = refill(src);
    *at_byte = p;
    return p == nullptr ? END_OF_INPUT : *p;
}

// The value of `length` (1 to 8) digits that start the word, the first the
// most significant.
inline std::uint32_t digits_value(std::uint64_t word, int length)
{
    std::uint64_t digits = (word - '0' * ONES) << (8 * (8 - length));
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
    digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(digits);
}

constexpr std::uint32_t POWERS_OF_TEN[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The low eight bits of a decimal number follow from its digits alone, so
// the unsigned sum may wrap freely: 2^32 is a multiple of 256. Digits go 8
// at a time; the padding after the data ends a number like any non-digit.
unsigned read_digits(byte_source* src, const unsigned char** at_byte)
{
    const unsigned char* p = *at_byte;
    std::uint32_t value = 0;
    for (;;) {
        std::uint64_t word = load_first_low(p);
        int length = leading_digits(word);
        if (length > 0)
            value = value * POWERS_OF_TEN[length] + digits_value(word, length);
        p += length;
        if (length == 8)
            continue;
        if (p < src->end || (p = refill(src)) == nullptr)
            break;
    }
    *at_byte = p;
    return value;
}

// One line in one write, so that lines of runs that share standard error
// never tear.
void put_message(const char* message)
{
    std::fwrite(message, 1, std::strlen(message), stderr);
}

void report_bad_value(const place& at, long long where)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s%ld%s%lld%s", BAD_VALUE_BEFORE_LINE, at.line, BAD_VALUE_BEFORE_COLUMN,
                  where - at.line_start + 1, BAD_VALUE_AFTER);
    put_message(line);
}

// Bits set in v, without relying on a popcount instruction.
inline int count_bits(std::uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((v * ONES) >> 56);
}

#if defined(__SSE2__) && !defined(SUITE_NO_VECTOR)

// The fast way through plain input: 64 bytes classified at once, then each
// value of them read without looking at its bytes one by one. Anything out
// of the ordinary (a byte that belongs to no value, a sign without a digit,
// a value that does not fit the block, the sample limit near) is left to
// the byte-wise reader, which knows what to say about it.
constexpr int BLOCK = 64;
struct block_classes {
    std::uint64_t digit;
    std::uint64_t space;
    std::uint64_t sign;
    std::uint64_t minus;
    std::uint64_t line_end;
};

inline std::uint64_t lane_bits(__m128i v, int lane)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFFu) << (16 * lane);
}

// Also leaves each lane's digit values (0 for a byte that is no digit) in
// values[lane] and its digit bytes (0xFF) in digits[lane].
block_classes classify_block(const unsigned char* p, __m128i* values, __m128i* digits)
{
    block_classes c = {0, 0, 0, 0, 0};
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));  // for unsigned compares
    for (int lane = 0; lane < BLOCK / 16; lane++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
        __m128i s = _mm_xor_si128(v, flip);
        __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(s, _mm_set1_epi8(static_cast<char>(('0' - 1) ^ 0x80))),
                                      _mm_cmplt_epi8(s, _mm_set1_epi8(static_cast<char>(('9' + 1) ^ 0x80))));
        __m128i control = _mm_and_si128(_mm_cmpgt_epi8(s, _mm_set1_epi8(static_cast<char>(('\t' - 1) ^ 0x80))),
                                        _mm_cmplt_epi8(s, _mm_set1_epi8(static_cast<char>(('\r' + 1) ^ 0x80))));
        __m128i space = _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        __m128i minus = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
        __m128i sign = _mm_or_si128(minus, _mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
        c.digit |= lane_bits(digit, lane);
        c.space |= lane_bits(space, lane);
        c.sign |= lane_bits(sign, lane);
        c.minus |= lane_bits(minus, lane);
        c.line_end |= lane_bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), lane);
        values[lane] = _mm_and_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), digit);
        digits[lane] = digit;
    }
    return c;
}

constexpr int LANES = BLOCK / 16;

// Each byte of the block as the byte S places before it; the block starts
// outside any value, so what lies before it counts as no digit.
template <int S>
inline __m128i from_before(const __m128i* x, int lane)
{
    __m128i here = _mm_slli_si128(x[lane], S);
    return lane == 0 ? here : _mm_or_si128(here, _mm_srli_si128(x[lane - 1], 16 - S));
}

// Each byte times 10, 100 and 10^4, modulo 256: doublings and sums, which
// wrap modulo 256 by themselves.
inline __m128i times_10(__m128i x)
{
    __m128i x2 = _mm_add_epi8(x, x);
    __m128i x8 = _mm_add_epi8(_mm_add_epi8(x2, x2), _mm_add_epi8(x2, x2));
    return _mm_add_epi8(x8, x2);
}

inline __m128i times_100(__m128i x)
{
    return times_10(times_10(x));
}

inline __m128i times_10000(__m128i x)  // 10^4 = 16 modulo 256
{
    __m128i x4 = _mm_add_epi8(_mm_add_epi8(x, x), _mm_add_epi8(x, x));
    return _mm_add_epi8(_mm_add_epi8(x4, x4), _mm_add_epi8(x4, x4));
}

// For every byte that ends a value, that value modulo 256; all the block's
// values at once. 10^8 is a multiple of 256, so a value's last eight digits
// are all that count, and they are summed by doubling: each digit with the
// one before it, each pair with the pair before it, each four with the four
// before them, as far as the value reaches.
void block_remainders(__m128i* sum, const __m128i* digits)
{
    __m128i run[LANES];  // run[i]: the bytes i - k to i are all digits, for the k of the step
    for (int l = 0; l < LANES; l++) {
        run[l] = _mm_and_si128(digits[l], from_before<1>(digits, l));
    }
    __m128i next[LANES];
    for (int l = 0; l < LANES; l++)
        next[l] = _mm_add_epi8(sum[l], times_10(_mm_and_si128(from_before<1>(sum, l), run[l])));
    for (int l = LANES - 1; l >= 0; l--)
        run[l] = _mm_and_si128(run[l], from_before<1>(run, l));
    for (int l = 0; l < LANES; l++)
        sum[l] = _mm_add_epi8(next[l], times_100(_mm_and_si128(from_before<2>(next, l), run[l])));
    for (int l = LANES - 1; l >= 0; l--)
        run[l] = _mm_and_si128(run[l], from_before<2>(run, l));
    for (int l = 0; l < LANES; l++)
        next[l] = _mm_add_epi8(sum[l], times_10000(_mm_and_si128(from_before<4>(sum, l), run[l])));
    for (int l = 0; l < LANES; l++)
        sum[l] = next[l];
}

// The classes of the 64 bytes at p and, at every byte that ends a value,
// that value modulo 256.
using block_scanner = block_classes (*)(const unsigned char* p, unsigned char* remainders);

block_classes scan_block_sse2(const unsigned char* p, unsigned char* remainders)
{
    __m128i sums[LANES];
    __m128i digits[LANES];
    block_classes c = classify_block(p, sums, digits);
    block_remainders(sums, digits);
    for (int l = 0; l < LANES; l++)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(remainders + 16 * l), sums[l]);
    return c;
}

#if defined(SUITE_HAVE_CPU_FEATURES)
#define SONIFEX_HAVE_AVX2 1

// The same with 32-byte registers, for processors that have AVX2.
#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i bytes_in(__m256i v, char lo, char hi)
{
    __m256i shifted = _mm256_sub_epi8(v, _mm256_set1_epi8(lo));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(shifted, _mm256_set1_epi8(static_cast<char>(hi - lo))), shifted);
}

AVX2 inline std::uint64_t mask_of(__m256i low, __m256i high)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
}

// The block's bytes as the byte S places before each, in two halves.
template <int S>
AVX2 inline void before_avx2(__m256i low, __m256i high, __m256i* out_low, __m256i* out_high)
{
    *out_low = _mm256_alignr_epi8(low, _mm256_permute2x128_si256(low, low, 0x08), 16 - S);
    *out_high = _mm256_alignr_epi8(high, _mm256_permute2x128_si256(low, high, 0x21), 16 - S);
}

AVX2 inline __m256i times_10_avx2(__m256i x)
{
    __m256i x2 = _mm256_add_epi8(x, x);
    __m256i x4 = _mm256_add_epi8(x2, x2);
    return _mm256_add_epi8(_mm256_add_epi8(x4, x4), x2);
}

AVX2 inline __m256i times_16_avx2(__m256i x)
{
    __m256i x4 = _mm256_add_epi8(_mm256_add_epi8(x, x), _mm256_add_epi8(x, x));
    return _mm256_add_epi8(_mm256_add_epi8(x4, x4), _mm256_add_epi8(x4, x4));
}

// One step of the doubling: each sum plus the sum S places before it times
// `times`, where the run of digits reaches that far.
template <int S, __m256i (*TIMES)(__m256i)>
AVX2 inline void add_before(__m256i* low, __m256i* high, __m256i run_low, __m256i run_high)
{
    __m256i b_low, b_high;
    before_avx2<S>(*low, *high, &b_low, &b_high);
    *low = _mm256_add_epi8(*low, TIMES(_mm256_and_si256(b_low, run_low)));
    *high = _mm256_add_epi8(*high, TIMES(_mm256_and_si256(b_high, run_high)));
}

AVX2 inline __m256i times_100_avx2(__m256i x)
{
    return times_10_avx2(times_10_avx2(x));
}

AVX2 block_classes scan_block_avx2(const unsigned char* p, unsigned char* remainders)
{
    __m256i v[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
    __m256i digit[2], sum[2], space[2], minus[2], sign[2], line_end[2];
    for (int h = 0; h < 2; h++) {
        digit[h] = bytes_in(v[h], '0', '9');
        space[h] = _mm256_or_si256(bytes_in(v[h], '\t', '\r'), _mm256_cmpeq_epi8(v[h], _mm256_set1_epi8(' ')));
        minus[h] = _mm256_cmpeq_epi8(v[h], _mm256_set1_epi8('-'));
        sign[h] = _mm256_or_si256(minus[h], _mm256_cmpeq_epi8(v[h], _mm256_set1_epi8('+')));
        line_end[h] = _mm256_cmpeq_epi8(v[h], _mm256_set1_epi8('\n'));
        sum[h] = _mm256_and_si256(_mm256_sub_epi8(v[h], _mm256_set1_epi8('0')), digit[h]);
    }
    block_classes c;
    c.digit = mask_of(digit[0], digit[1]);
    c.space = mask_of(space[0], space[1]);
    c.minus = mask_of(minus[0], minus[1]);
    c.sign = mask_of(sign[0], sign[1]);
    c.line_end = mask_of(line_end[0], line_end[1]);

    __m256i run[2], b[2];
    before_avx2<1>(digit[0], digit[1], &b[0], &b[1]);
    run[0] = _mm256_and_si256(digit[0], b[0]);
    run[1] = _mm256_and_si256(digit[1], b[1]);
    add_before<1, times_10_avx2>(&sum[0], &sum[1], run[0], run[1]);
    before_avx2<1>(run[0], run[1], &b[0], &b[1]);
    run[0] = _mm256_and_si256(run[0], b[0]);
    run[1] = _mm256_and_si256(run[1], b[1]);
    add_before<2, times_100_avx2>(&sum[0], &sum[1], run[0], run[1]);
    before_avx2<2>(run[0], run[1], &b[0], &b[1]);
    run[0] = _mm256_and_si256(run[0], b[0]);
    run[1] = _mm256_and_si256(run[1], b[1]);
    add_before<4, times_16_avx2>(&sum[0], &sum[1], run[0], run[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(remainders), sum[0]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(remainders + 32), sum[1]);
    return c;
}

#undef AVX2
#endif

// What the classes of a block say about reading it: how many of its bytes
// to take, the ends of the values among them, which of those values are
// negative. `taken` is 0 when the block is no plain input.
struct block_plan {
    int taken;
    std::uint64_t ends;
    std::uint64_t negative_ends;
    std::uint64_t line_ends;
};

inline block_plan plan_block(const block_classes& c, int count)
{
    block_plan plan = {0, 0, 0, 0};
    if ((c.digit | c.space | c.sign) != ~std::uint64_t{0})
        return plan;  // a byte that no value can hold
    const std::uint64_t last = std::uint64_t{1} << (BLOCK - 1);
    if ((c.sign & ~(c.digit >> 1) & ~last) != 0)
        return plan;  // a sign not followed by a digit
    if (count >= MAX_SAMPLES - BLOCK / 2)
        return plan;  // a block holds at most 32 values; the byte-wise reader stops exactly at the limit
    std::uint64_t firsts = c.digit & ~(c.digit << 1);
    std::uint64_t lasts = c.digit & ~(c.digit >> 1);

    // A value that reaches the block's end is left for the next block.
    int taken = BLOCK;
    if (c.digit & last) {
        int first = 63 - __builtin_clzll(firsts);
        taken = first > 0 && ((c.sign >> (first - 1)) & 1) ? first - 1 : first;
    } else if (c.sign & last) {
        taken = BLOCK - 1;
    }
    if (taken == 0)
        return plan;  // one value longer than the block
    std::uint64_t inside = taken == BLOCK ? ~std::uint64_t{0} : (std::uint64_t{1} << taken) - 1;
    firsts &= inside;
    plan.taken = taken;
    plan.ends = lasts & inside;
    // The digits of a value after a minus sign: adding the bit of each such
    // value's first digit to the digit mask carries through the value and
    // clears it.
    std::uint64_t negative_starts = firsts & (c.minus << 1);
    plan.negative_ends = plan.ends & ~(c.digit + negative_starts);
    plan.line_ends = c.line_end & inside;
    return plan;
}

inline void count_lines(std::uint64_t line_ends, long long offset, place* at)
{
    if (line_ends != 0) {
        at->line += count_bits(line_ends);
        at->line_start = offset + (63 - __builtin_clzll(line_ends)) + 1;
    }
}

// Reads the values of the 64 bytes at p into samples; returns how many bytes
// it took, up to the start of a value that runs on past the block, or 0 when
// the block is no plain input. p is never inside a value.
template <block_scanner SCAN>
int read_block_values(const unsigned char* p, long long offset, unsigned char* samples, int* count, place* at)
{
    alignas(32) unsigned char remainders[BLOCK];
    block_plan plan = plan_block(SCAN(p, remainders), *count);
    if (plan.taken == 0)
        return 0;
    int n = *count;
    for (std::uint64_t ends = plan.ends; ends != 0; ends &= ends - 1) {
        int end = __builtin_ctzll(ends);
        unsigned negative = static_cast<unsigned>(plan.negative_ends >> end) & 1u;
        samples[n++] = static_cast<unsigned char>((remainders[end] ^ (0u - negative)) + negative);
    }
    *count = n;
    count_lines(plan.line_ends, offset, at);
    return plan.taken;
}

// Reads whole plain blocks from p on while they lie before end; returns
// where it stopped, at the start of a value or of what is not plain.
using block_reader = const unsigned char* (*)(const unsigned char* p, const unsigned char* end, long long offset,
                                              unsigned char* samples, int* count, place* at);

template <block_scanner SCAN>
const unsigned char* read_blocks(const unsigned char* p, const unsigned char* end, long long offset,
                                 unsigned char* samples, int* count, place* at)
{
    while (end - p >= BLOCK) {
        int taken = read_block_values<SCAN>(p, offset, samples, count, at);
        if (taken == 0)
            break;
        p += taken;
        offset += taken;
    }
    return p;
}

#if defined(SONIFEX_HAVE_AVX2)

// The widest way, for processors with AVX-512 and its byte instructions:
// the block is one register, its classes are bit masks as they come, the
// doubling adds only where the masks say, and the finished values are
// packed to the front by one compress and stored together.
#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt")))

// Each byte times C, modulo 256: 16-bit products, the even bytes from one
// and the odd bytes from another made without the even bytes' carries.
template <int C>
AVX512 inline __m512i times_512(__m512i x)
{
    const __m512i c = _mm512_set1_epi16(C);
    __m512i even = _mm512_mullo_epi16(x, c);
    __m512i odd = _mm512_mullo_epi16(_mm512_and_si512(x, _mm512_set1_epi16(static_cast<short>(0xFF00))), c);
    return _mm512_mask_blend_epi8(0xAAAAAAAAAAAAAAAAu, even, odd);
}

// Each sum plus C times the sum S places before it, where `run` says that
// the digits reach that far (and so never before byte 0); zero elsewhere.
template <int S, int C>
AVX512 inline __m512i add_before_512(__m512i sum, std::uint64_t run, __m512i places)
{
    __m512i before = _mm512_maskz_permutexvar_epi8(run, _mm512_sub_epi8(places, _mm512_set1_epi8(S)), sum);
    return _mm512_add_epi8(sum, times_512<C>(before));
}

AVX512 inline std::uint64_t bytes_upto(__m512i v, char lo, char hi)
{
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(lo)), _mm512_set1_epi8(static_cast<char>(hi - lo)));
}

// A value that runs on past the end of a block: where it starts (its sign,
// or its first digit), whether it is negative, and the remainder of its
// digits so far. With it, every block is read whole, whatever straddles.
struct value_carry {
    const unsigned char* start;  // nullptr: no value runs on
    unsigned remainder;
    bool negative;
};

// 10^k modulo 256; from 10^8 on, 0.
constexpr unsigned POWER_OF_TEN_MOD_256[9] = {1, 10, 100, 232, 16, 160, 64, 128, 0};

AVX512 const unsigned char* read_blocks_avx512(const unsigned char* p, const unsigned char* end, long long offset,
                                               unsigned char* samples, int* count, place* at)
{
    alignas(64) static const unsigned char PLACES[BLOCK] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    const __m512i places = _mm512_load_si512(PLACES);
    const std::uint64_t last = std::uint64_t{1} << (BLOCK - 1);
    const std::uint64_t all = ~std::uint64_t{0};
    int n = *count;
    value_carry carry = {nullptr, 0, false};
    for (; end - p >= BLOCK; p += BLOCK, offset += BLOCK) {
        __m512i v = _mm512_loadu_si512(p);
        __m512i sum = _mm512_sub_epi8(v, _mm512_set1_epi8('0'));  // read only at digits
        std::uint64_t digit = _mm512_cmple_epu8_mask(sum, _mm512_set1_epi8(9));
        std::uint64_t space = bytes_upto(v, '\t', '\r') | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' '));
        std::uint64_t minus = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('-'));
        std::uint64_t sign = minus | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('+'));
        if ((digit | space | sign) != all)
            break;  // a byte that no value can hold
        if ((sign & ~(digit >> 1) & ~last) != 0 || (carry.start != nullptr && (digit & 1) == 0))
            break;  // a sign not followed by a digit
        if (n > MAX_SAMPLES - BLOCK)
            break;  // 64 samples are stored at once; the byte-wise reader stops exactly at the limit

        // Whether the digits at the block's end go on in the next block; at
        // the end of the data read so far, assume they do.
        bool runs_on = (digit & last) != 0 && (end - p == BLOCK || is_digit(p[BLOCK]));
        std::uint64_t firsts = digit & ~(digit << 1);
        std::uint64_t ends = digit & ~(digit >> 1) & ~(runs_on ? last : 0);
        // The digits of a value after a minus sign: adding the bit of each
        // such value's first digit to the digit mask carries through the
        // value and clears it.
        std::uint64_t negative_ends = ends & ~(digit + (firsts & (minus << 1)));
        // A value carried in from the last block ends at this block's first
        // end, and its digits so far count there too.
        std::uint64_t carried_end = carry.start != nullptr ? ends & (0 - ends) : 0;
        int length = digit == all ? BLOCK : __builtin_ctzll(~digit);
        unsigned carried = carry.remainder * POWER_OF_TEN_MOD_256[length < 8 ? length : 8];
        negative_ends |= carry.negative ? carried_end : 0;

        std::uint64_t run = digit & (digit << 1);
        sum = add_before_512<1, 10>(sum, run, places);
        run &= run << 1;
        sum = add_before_512<2, 100>(sum, run, places);
        run &= run << 2;
        sum = add_before_512<4, 10000 % 256>(sum, run, places);
        sum = _mm512_mask_add_epi8(sum, carried_end, sum, _mm512_set1_epi8(static_cast<char>(carried)));
        sum = _mm512_mask_sub_epi8(sum, negative_ends, _mm512_setzero_si512(), sum);
        _mm512_storeu_si512(samples + n, _mm512_maskz_compress_epi8(ends, sum));
        n += __builtin_popcountll(ends);

        // What runs on: the value of the block's last digits (carried on
        // when they fill the block), or a sign in its last byte.
        value_carry next = {nullptr, 0, false};
        if (runs_on) {
            int first = 63 - __builtin_clzll(firsts);
            bool goes_on = first == 0 && carry.start != nullptr;
            bool signed_value = first > 0 && ((sign >> (first - 1)) & 1);
            next.start = goes_on ? carry.start : p + first - (signed_value ? 1 : 0);
            next.negative = goes_on ? carry.negative : first > 0 && ((minus >> (first - 1)) & 1);
            // The block holds the value's last eight digits, or all of them.
            next.remainder = static_cast<unsigned char>(_mm_extract_epi8(_mm512_maskz_extracti32x4_epi32(0xF, sum, 3), 15));
        } else if (sign & last) {
            next.start = p + BLOCK - 1;
            next.negative = (minus & last) != 0;
        }
        carry = next;
        count_lines(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')), offset, at);
    }
    *count = n;
    return carry.start != nullptr ? carry.start : p;
}

#undef AVX512
#endif

// nullptr: no block path, every byte the byte-wise way.
block_reader choose_reader(read_path path)
{
    if (path == PATH_BYTES)
        return nullptr;
#if defined(SONIFEX_HAVE_AVX2)
    if (path == PATH_BEST && cpu_has_avx512_bytes())
        return read_blocks_avx512;
    if ((path == PATH_BEST || path == PATH_AVX2) && cpu_has_avx2_bits())
        return read_blocks<scan_block_avx2>;
#endif
    return read_blocks<scan_block_sse2>;
}

#endif

// The values after the last one that fits stay unread; a file gets back
// what was read ahead of them (a pipe cannot, and needs nothing).
void give_back(byte_source* src, const unsigned char* p)
{
    if (p != nullptr && p < src->end)
        std::fseek(src->in, -static_cast<long>(src->end - p), SEEK_CUR);
}

}  // namespace

int read_samples(unsigned char* samples, std::FILE* in, bool* failed, read_path path)
{
    static byte_source src;
    src.in = in;
    src.end = src.block;
    src.block[0] = 0;
    src.block_offset = 0;
    src.failed = false;
    place at = {1, 0};
    const unsigned char* p = src.block;

    int count = 0;
#if defined(__SSE2__) && !defined(SUITE_NO_VECTOR)
    block_reader read_blocks_at = choose_reader(path);
#else
    (void)path;  // only the byte-wise way here
#endif
    for (;;) {
#if defined(__SSE2__) && !defined(SUITE_NO_VECTOR)
        if (read_blocks_at != nullptr)
            p = read_blocks_at(p, src.end, src.block_offset + (p - src.block), samples, &count, &at);
#endif
        int c = skip_space(&src, &p, &at);
        if (c == END_OF_INPUT)
            break;
        long long start = src.block_offset + (p - src.block);
        bool negative = c == '-';
        if (c == '+' || c == '-') {
            c = next_byte(&src, &p);
            if (c == END_OF_INPUT)
                break;  // a sign at the very end adds nothing
        }
        if (!is_digit(static_cast<unsigned char>(c))) {
            report_bad_value(at, start);
            *failed = true;
            return count;
        }
        unsigned value = read_digits(&src, &p);
        samples[count++] = static_cast<unsigned char>(negative ? 0u - value : value);
        if (count == MAX_SAMPLES) {
            put_message(LIMIT_WARNING);
            give_back(&src, p);
            return count;
        }
        if (p == nullptr)
            break;
    }
    if (src.failed) {
        put_message(READ_ERROR);
        *failed = true;
    }
    return count;
}

void write_u32(std::uint32_t value, std::FILE* out)
{
    for (int shift = 0; shift < 32; shift += 8)
        std::putc(static_cast<int>((value >> shift) & 0xFFu), out);
}

namespace {

void write_u16(unsigned value, std::FILE* out)
{
    std::putc(static_cast<int>(value & 0xFFu), out);
    std::putc(static_cast<int>((value >> 8) & 0xFFu), out);
}

void write_id(const char* id, std::FILE* out)
{
    std::fwrite(id, 1, 4, out);
}

}  // namespace

void write_wav_header(int count, std::FILE* out)
{
    const unsigned channels = 1;
    const unsigned bytes_per_frame = 1;
    const unsigned bits_per_sample = 8;
    const unsigned format_pcm = 1;
    std::uint32_t data_size = static_cast<std::uint32_t>(count);

    write_id("RIFF", out);
    write_u32(data_size + WAV_HEADER_SIZE - 8, out);
    write_id("WAVE", out);
    write_id("fmt ", out);
    write_u32(16, out);  // size of the format chunk
    write_u16(format_pcm, out);
    write_u16(channels, out);
    write_u32(SAMPLE_RATE, out);
    write_u32(SAMPLE_RATE * bytes_per_frame, out);
    write_u16(bytes_per_frame, out);
    write_u16(bits_per_sample, out);
    write_id("data", out);
    write_u32(data_size, out);
}
