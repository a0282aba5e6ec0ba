#include "sift.h"

#include "byte_words.h"
#include "cpu_features.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace {

// One pair of the double-byte string: its bytes go out when it is kanji or
// katakana, and a line end follows when it ends a run of a kept class.
inline unsigned char* emit_pair(run_state* state, unsigned char a, unsigned char b,
                                unsigned char* out)
{
    char_class cur = classify_pair_kana_mark(a, b);
    if (cur != CLASS_OTHER) {
        out[0] = a;
        out[1] = b;
        out += 2;
    }
    if (cur != state->prev && state->prev != CLASS_OTHER)
        *out++ = '\n';
    state->prev = cur;
    return out;
}

// Scan in[from, count) byte by byte, for what is left after the blocks; a
// lead byte at the very end is left pending.
unsigned char* sift_tail(run_state* state, const unsigned char* in, int from, int count,
                         unsigned char* out)
{
    int i = from;
    while (i < count) {
        unsigned char b = in[i];
        if (!is_lead_byte(b)) {
            i += 1;
        } else if (i + 1 < count) {
            out = emit_pair(state, b, in[i + 1], out);
            i += 2;
        } else {
            state->lead_pending = true;
            state->lead = b;
            i += 1;
        }
    }
    return out;
}

// A pending lead byte from the previous block pairs with this block's first byte.
int take_pending(run_state* state, const unsigned char* in, int count, unsigned char** out)
{
    if (!state->lead_pending || count == 0)
        return 0;
    state->lead_pending = false;
    *out = emit_pair(state, state->lead, in[0], *out);
    return 1;
}

constexpr int BLOCK = 64;
constexpr std::uint64_t EVEN_BITS = 0x5555555555555555u;

// The bytes of a block that start a pair, given that byte 0 is not the second
// byte of a pair. A byte after a non-lead byte is always where a character
// starts, so within each run of lead bytes the pairs start at the run's 1st,
// 3rd, 5th... byte. Adding a run's lowest bit to the mask clears the whole run
// by carrying, which picks out the runs that begin at an even position.
std::uint64_t pair_starts(std::uint64_t lead)
{
    std::uint64_t run_begins = lead & ~(lead << 1);
    std::uint64_t from_even = lead & ~(lead + (run_begins & EVEN_BITS));
    std::uint64_t from_odd = lead & ~from_even;
    return (from_even & EVEN_BITS) | (from_odd & ~EVEN_BITS);
}

// One bit for each byte whose high bit is set in m, the first byte's lowest.
inline std::uint64_t byte_bits(std::uint64_t m)
{
    return ((m >> 7) * 0x0102040810204080u) >> 56;
}

// One bit for each byte of the 64 at p that is a lead byte (0x80 to 0x9F, or
// 0xE0 to 0xEF), found eight bytes at a time.
std::uint64_t lead_bytes(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int word = 0; word < BLOCK / 8; word++) {
        std::uint64_t w = load_first_low(p + 8 * word);
        std::uint64_t lead = bytes_equal(w & 0xE0E0E0E0E0E0E0E0u, 0x80) | bytes_equal(w & 0xF0F0F0F0F0F0F0F0u, 0xE0);
        bits |= byte_bits(lead) << (8 * word);
    }
    return bits;
}

// The class of every pair, as flags: kanji 1, katakana 2, other 0; made
// from classify_pair_kana_mark when the program is built, so that a pair
// costs one look-up and no branch on the text. It is indexed by the pair's
// two bytes read as one 16-bit number in the machine's own order.
struct pair_flags_table {
    unsigned char flags[256 * 256];
};

constexpr int pair_index(int a, int b)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return a << 8 | b;
#else
    return b << 8 | a;
#endif
}

constexpr pair_flags_table make_pair_flags()
{
    pair_flags_table t = {};
    for (int a = 0; a < 256; a++) {
        for (int b = 0; b < 256; b++) {
            char_class c = classify_pair_kana_mark(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
            t.flags[pair_index(a, b)] = c == CLASS_KANJI ? 1 : c == CLASS_KATAKANA ? 2 : 0;
        }
    }
    return t;
}

constexpr pair_flags_table PAIR_FLAGS = make_pair_flags();

// The portable block path: the pairs of 64 bytes found at once from their
// lead bytes, then each pair classified and written with no branch that
// depends on the text, so that no pair waits on a guess about the one
// before it: its bytes are always stored and kept by moving on past them,
// and so is a line end.
unsigned char* sift_block_words(run_state* state, const unsigned char* p, std::uint64_t starts, unsigned char* out)
{
    unsigned prev = state->prev == CLASS_KANJI ? 1u : state->prev == CLASS_KATAKANA ? 2u : 0u;
    while (starts != 0) {
        int k = __builtin_ctzll(starts);
        starts &= starts - 1;
        std::uint16_t pair;
        std::memcpy(&pair, p + k, 2);
        unsigned cur = PAIR_FLAGS.flags[pair];
        std::memcpy(out, &pair, 2);
        out += (cur + 1) & 2u;            // a kept pair: its two bytes
        out[0] = '\n';
        out += ((prev & ~cur) + 1) >> 1;  // a kept run ends
        prev = cur;
    }
    state->prev = prev == 1u ? CLASS_KANJI : prev == 2u ? CLASS_KATAKANA : CLASS_OTHER;
    return out;
}

// The blocks of the input through sift_block_words, their lead bytes found
// by LEAD_BYTES.
template <std::uint64_t (*LEAD_BYTES)(const unsigned char*)>
int sift_runs_words(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    unsigned char* o = out;
    int i = take_pending(state, in, count, &o);
    // A block reads the byte after it: a pair may start at its last byte.
    while (i + BLOCK < count) {
        std::uint64_t starts = pair_starts(LEAD_BYTES(in + i));
        o = sift_block_words(state, in + i, starts, o);
        i += BLOCK + static_cast<int>(starts >> (BLOCK - 1));
    }
    o = sift_tail(state, in, i, count, o);
    return static_cast<int>(o - out);
}

#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(SUITE_NO_VECTOR)
#define SIFT_HAVE_NEON 1

// The lead bytes of 64 bytes with Advanced SIMD, which every 64-bit ARM
// processor has: compares of 16 bytes at once, then the bits gathered by
// weighting each byte with its place and adding neighbours.
std::uint64_t lead_bytes_neon(const unsigned char* p)
{
    const uint8x16_t places = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t bits[4];
    for (int k = 0; k < 4; k++) {
        uint8x16_t v = vld1q_u8(p + 16 * k);
        uint8x16_t low = vcleq_u8(vsubq_u8(v, vdupq_n_u8(0x80)), vdupq_n_u8(0x9F - 0x80));
        uint8x16_t high = vcleq_u8(vsubq_u8(v, vdupq_n_u8(0xE0)), vdupq_n_u8(0xEF - 0xE0));
        bits[k] = vandq_u8(vorrq_u8(low, high), places);
    }
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(bits[0], bits[1]), vpaddq_u8(bits[2], bits[3]));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

#endif

#if defined(SUITE_HAVE_CPU_FEATURES) && !defined(SUITE_NO_VECTOR)
#define SIFT_HAVE_BLOCKS 1

// The block paths, for x86 processors that have AVX2 and BMI2, and wider
// for those that also have AVX-512 for bytes: vector compares find the
// pairs of 64 bytes at once, pext and pdep move between byte positions and
// pair numbers so that the run rules become a few operations on masks, and
// the kept bytes go out through a byte gather instead of a pair at a time.

#define BLOCK_TARGET "avx2,bmi,bmi2,popcnt"

// Per-byte properties of a block, bit k for byte k.
struct block_masks {
    std::uint64_t lead;   // lead byte
    std::uint64_t kanji;  // 0x88 or above: kanji when it starts a pair
    std::uint64_t kata;   // with the byte after it, katakana or the long-vowel mark
};

__attribute__((target(BLOCK_TARGET)))
inline __m256i in_range(__m256i v, unsigned char lo, unsigned char hi)
{
    __m256i shifted = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(lo)));
    __m256i width = _mm256_set1_epi8(static_cast<char>(hi - lo));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(shifted, width), shifted);
}

__attribute__((target(BLOCK_TARGET)))
inline __m256i equal_to(__m256i v, unsigned char value)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(value)));
}

__attribute__((target(BLOCK_TARGET)))
inline std::uint64_t bits(__m256i v, int lane)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(v))) << (32 * lane);
}

__attribute__((target(BLOCK_TARGET)))
block_masks scan_block(const unsigned char* p)
{
    block_masks m = {0, 0, 0};
    for (int lane = 0; lane < BLOCK / 32; lane++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
        __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane + 1));
        __m256i lead = _mm256_or_si256(in_range(v, 0x80, 0x9F), in_range(v, 0xE0, 0xEF));
        __m256i kanji = _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(static_cast<char>(KANJI_LEAD_MIN))), v);
        __m256i kata = _mm256_and_si256(equal_to(v, KATAKANA_LEAD),
                                        in_range(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX));
        __m256i mark = _mm256_and_si256(equal_to(v, LONG_VOWEL_FIRST), equal_to(next, LONG_VOWEL_SECOND));
        m.lead |= bits(lead, lane);
        m.kanji |= bits(kanji, lane);
        m.kata |= bits(_mm256_or_si256(kata, mark), lane);
    }
    return m;
}

// For each 8-bit mask, the pshufb indexes that gather the bytes whose bits
// are set to the front, in order.
struct gather_table {
    std::uint64_t index[256];
};

constexpr gather_table make_gather_table()
{
    gather_table t = {};
    for (int mask = 0; mask < 256; mask++) {
        std::uint64_t index = 0;
        int out = 0;
        for (int k = 0; k < 8; k++) {
            if (mask & (1 << k)) {
                index |= static_cast<std::uint64_t>(k) << (8 * out);
                out++;
            }
        }
        t.index[mask] = index;
    }
    return t;
}

constexpr gather_table GATHER = make_gather_table();

// A 32-byte mask, 0xFF where the bit of `bits` for that byte is set.
__attribute__((target(BLOCK_TARGET)))
inline __m256i byte_mask(std::uint32_t bits)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                            2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, select), select);
}

// Writes the bytes of p[0, 64) whose bits are set in `keep`, in order, with
// '\n' in place of those also set in `newline`, and a '\n' inserted after
// each byte whose bit is set in `cuts`. Returns the new end; the bytes up to
// 100 past it may be overwritten.
__attribute__((target(BLOCK_TARGET)))
unsigned char* gather_block(const unsigned char* p, std::uint64_t keep, std::uint64_t newline,
                            std::uint64_t cuts, unsigned char* out)
{
    alignas(32) unsigned char bytes[BLOCK];
    for (int lane = 0; lane < BLOCK / 32; lane++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
        __m256i nl = byte_mask(static_cast<std::uint32_t>(newline >> (32 * lane)));
        v = _mm256_blendv_epi8(v, _mm256_set1_epi8('\n'), nl);
        _mm256_store_si256(reinterpret_cast<__m256i*>(bytes + 32 * lane), v);
    }
    unsigned char* start = out;
    for (int group = 0; group < BLOCK / 8; group++) {
        unsigned mask = static_cast<unsigned>(keep >> (8 * group)) & 0xFFu;
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * group));
        __m128i index = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&GATHER.index[mask]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, index));
        out += __builtin_popcount(mask);
    }
    // Where a kanji run runs straight into a katakana run, a line end falls
    // between two kept bytes, and what follows moves up one byte for it. The
    // block's output is at most 64 bytes and its line ends, so three 32-byte
    // moves carry it.
    for (int inserted = 0; cuts != 0; inserted++) {
        int cut = __builtin_ctzll(cuts);
        cuts &= cuts - 1;
        unsigned char* at = start + inserted + __builtin_popcountll(keep & ((std::uint64_t{2} << cut) - 1));
        __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        __m256i t2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 64));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 1), t0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 33), t1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 65), t2);
        *at = '\n';
        out++;
    }
    return out;
}

// What one block writes, worked out on masks: the bytes that go out, those
// of them that go out as '\n', the bytes after which a '\n' is inserted,
// and what belongs past the block's last byte.
struct block_plan {
    std::uint64_t keep;
    std::uint64_t newline;
    std::uint64_t cuts;
    bool keeps_next;        // the second byte of a kept pair that starts at the last byte
    bool newline_next;      // the second line end of a dropped pair there
    bool newline_after;     // a line end after the block's last pair
};

// The pairs of one block. The run rules are worked out on masks indexed by
// pair number (bit j for the block's j-th pair), gathered from and scattered
// back to byte positions by pext and pdep.
__attribute__((target("bmi,bmi2,popcnt")))
inline block_plan plan_block(run_state* state, const block_masks& m, std::uint64_t starts)
{
    block_plan plan = {0, 0, 0, false, false, false};
    int n = __builtin_popcountll(starts);
    if (n == 0)
        return plan;
    std::uint64_t all = (std::uint64_t{1} << n) - 1;
    std::uint64_t kanji = _pext_u64(m.kanji, starts);
    std::uint64_t kata = _pext_u64(m.kata, starts);
    std::uint64_t kept = kanji | kata;

    // A line end follows pair j when the pair before it was kept and of
    // another class; the pair before pair 0 is the last one of the last block.
    std::uint64_t prev_kanji = (kanji << 1) | (state->prev == CLASS_KANJI ? 1 : 0);
    std::uint64_t prev_kata = (kata << 1) | (state->prev == CLASS_KATAKANA ? 1 : 0);
    std::uint64_t line_end = ((prev_kanji & ~kanji) | (prev_kata & ~kata)) & all;
    // A line end after a dropped pair belongs right after the kept pair before it.
    std::uint64_t after_kept = line_end & kept;
    std::uint64_t after_dropped = line_end & ~kept;

    std::uint64_t top = std::uint64_t{1} << (n - 1);
    state->prev = (kanji & top) ? CLASS_KANJI : (kata & top) ? CLASS_KATAKANA : CLASS_OTHER;

    // A line end takes the place of a byte that is dropped anyway where it
    // can: the first byte of the dropped pair that it follows, or of the
    // dropped pair after the kept pair that it follows (its second byte when
    // both need it). Between two kept pairs it has to be inserted.
    std::uint64_t slot_a = _pdep_u64(after_dropped, starts);
    std::uint64_t slot_b = _pdep_u64((after_kept << 1) & ~kept & all, starts);
    std::uint64_t both = slot_a & slot_b;
    std::uint64_t kept_bytes = _pdep_u64(kept, starts);
    plan.newline = slot_a | slot_b | (both << 1);
    plan.cuts = _pdep_u64(after_kept & (kept >> 1), starts) << 1;
    plan.keep = kept_bytes | (kept_bytes << 1) | plan.newline;
    plan.keeps_next = (kept_bytes >> (BLOCK - 1)) != 0;
    plan.newline_next = (both >> (BLOCK - 1)) != 0;
    plan.newline_after = ((after_kept >> (n - 1)) & 1) != 0;
    return plan;
}

// What belongs past the block's last byte, after its gathered bytes.
inline unsigned char* finish_block(const unsigned char* p, const block_plan& plan, unsigned char* out)
{
    *out = p[BLOCK];
    out += plan.keeps_next;
    *out = '\n';
    out += plan.newline_next;
    *out = '\n';
    out += plan.newline_after;
    return out;
}

// The blocks of the input, each through SIFT_BLOCK, which reports how far
// it took the input: a pair that starts at a block's last byte takes the
// next byte too.
template <unsigned char* (*SIFT_BLOCK)(run_state*, const unsigned char*, int*, unsigned char*)>
int sift_runs_blocks(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    unsigned char* o = out;
    int i = take_pending(state, in, count, &o);
    // A block reads the byte after it: a pair may start at its last byte.
    while (i + BLOCK < count) {
        int taken = BLOCK;
        o = SIFT_BLOCK(state, in + i, &taken, o);
        i += taken;
    }
    o = sift_tail(state, in, i, count, o);
    return static_cast<int>(o - out);
}

__attribute__((target(BLOCK_TARGET)))
unsigned char* sift_block_avx2(run_state* state, const unsigned char* p, int* taken, unsigned char* out)
{
    block_masks m = scan_block(p);
    std::uint64_t starts = pair_starts(m.lead);
    *taken = BLOCK + static_cast<int>(starts >> (BLOCK - 1));
    block_plan plan = plan_block(state, m, starts);
    out = gather_block(p, plan.keep, plan.newline, plan.cuts, out);
    return finish_block(p, plan, out);
}

// The widest path, for processors with AVX-512 for bytes: the block is one
// register, its classes come as masks, and the kept bytes are packed by a
// compress and spread out again by an expand that leaves room for the
// inserted line ends.
#define WIDE_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt"

__attribute__((target(WIDE_TARGET)))
inline std::uint64_t in_range_512(__m512i v, unsigned char lo, unsigned char hi)
{
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(lo))),
                                  _mm512_set1_epi8(static_cast<char>(hi - lo)));
}

__attribute__((target(WIDE_TARGET)))
inline std::uint64_t equal_to_512(__m512i v, unsigned char value)
{
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(value)));
}

__attribute__((target(WIDE_TARGET)))
inline block_masks scan_block_512(__m512i v, __m512i next)
{
    block_masks m;
    m.lead = in_range_512(v, 0x80, 0x9F) | in_range_512(v, 0xE0, 0xEF);
    m.kanji = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(KANJI_LEAD_MIN)));
    m.kata = (equal_to_512(v, KATAKANA_LEAD) & in_range_512(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX)) |
             (equal_to_512(v, LONG_VOWEL_FIRST) & equal_to_512(next, LONG_VOWEL_SECOND));
    return m;
}

// Writes the kept bytes of one half of the block, the one that `half`
// selects, with a '\n' after each byte that `cuts` marks; 64 bytes are
// stored. Returns the new end.
__attribute__((target(WIDE_TARGET)))
inline unsigned char* put_half(__m512i v, std::uint64_t keep, std::uint64_t cuts, std::uint64_t half,
                               unsigned char* out)
{
    const std::uint64_t even = 0x5555555555555555u;
    keep &= half;
    int kept = __builtin_popcountll(keep);
    // Two places for each kept byte, the byte and an inserted '\n' after it;
    // the places in use, and then which of them hold bytes.
    std::uint64_t after = _pext_u64(cuts & half, keep);
    std::uint64_t used = _bzhi_u64(even, static_cast<unsigned>(2 * kept)) | _pdep_u64(after, ~even);
    std::uint64_t bytes = _pext_u64(even, used);
    int length = kept + __builtin_popcountll(after);
    __m512i packed = _mm512_maskz_compress_epi8(keep, v);
    __m512i spread = _mm512_maskz_expand_epi8(bytes, packed);
    std::uint64_t inside = (std::uint64_t{1} << length) - 1;
    spread = _mm512_mask_mov_epi8(spread, inside & ~bytes, _mm512_set1_epi8('\n'));
    _mm512_storeu_si512(out, spread);
    return out + length;
}

__attribute__((target(WIDE_TARGET)))
unsigned char* sift_block_512(run_state* state, const unsigned char* p, int* taken, unsigned char* out)
{
    __m512i v = _mm512_loadu_si512(p);
    block_masks m = scan_block_512(v, _mm512_loadu_si512(p + 1));
    std::uint64_t starts = pair_starts(m.lead);
    *taken = BLOCK + static_cast<int>(starts >> (BLOCK - 1));
    block_plan plan = plan_block(state, m, starts);
    v = _mm512_mask_mov_epi8(v, plan.newline, _mm512_set1_epi8('\n'));
    // Half a block gives at most 32 bytes and 16 line ends: one register each.
    out = put_half(v, plan.keep, plan.cuts, 0x00000000FFFFFFFFu, out);
    out = put_half(v, plan.keep, plan.cuts, 0xFFFFFFFF00000000u, out);
    return finish_block(p, plan, out);
}

// Asked once; a plain flag rather than a local static, whose guard would
// need the C++ runtime.
enum block_path_kind { BLOCKS_UNKNOWN = -1, BLOCKS_NONE, BLOCKS_AVX2, BLOCKS_AVX512 };
block_path_kind block_path = BLOCKS_UNKNOWN;

block_path_kind best_block_path()
{
    if (block_path == BLOCKS_UNKNOWN)
        block_path = cpu_has_avx512_bytes() ? BLOCKS_AVX512 : cpu_has_avx2_bits() ? BLOCKS_AVX2 : BLOCKS_NONE;
    return block_path;
}

#endif

// The widest way without AVX-512.
int sift_runs_narrow(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
#if defined(SIFT_HAVE_BLOCKS)
    if (best_block_path() != BLOCKS_NONE)
        return sift_runs_blocks<sift_block_avx2>(state, in, count, out);
#endif
#if defined(SIFT_HAVE_NEON)
    return sift_runs_words<lead_bytes_neon>(state, in, count, out);
#else
    return sift_runs_words<lead_bytes>(state, in, count, out);
#endif
}

}  // namespace

int sift_runs_scalar(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return sift_runs_words<lead_bytes>(state, in, count, out);
}

int sift_runs_avx2(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return sift_runs_narrow(state, in, count, out);
}

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
#if defined(SIFT_HAVE_BLOCKS)
    if (best_block_path() == BLOCKS_AVX512)
        return sift_runs_blocks<sift_block_512>(state, in, count, out);
#endif
    return sift_runs_narrow(state, in, count, out);
}

int finish_runs(run_state* state, unsigned char* out)
{
    if (!state->lead_pending)
        return 0;
    state->lead_pending = false;
    return static_cast<int>(emit_pair(state, state->lead, END_MARKER, out) - out);
}
