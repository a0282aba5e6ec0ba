#include "sift.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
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

// Scan in[from, count) byte by byte; a lead byte at the very end is left pending.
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SIFT_HAVE_BLOCKS 1

// The block path: SSE2 finds the pairs of 64 bytes at once, and BMI2's
// pext/pdep move between byte positions and pair numbers, so that the run
// rules become a few operations on masks and the output goes out a whole
// run at a time instead of a pair at a time.

constexpr int BLOCK = 64;
// A block reads 65 bytes for its masks and up to 32 past a run it copies.
constexpr int BLOCK_READ = 2 * BLOCK;
constexpr std::uint64_t EVEN_BITS = 0x5555555555555555u;

// Per-byte properties of a block, bit k for byte k. The trail masks describe
// the byte after byte k.
struct block_masks {
    std::uint64_t lead;        // lead byte
    std::uint64_t kanji;       // 0x88 or above (kanji when it starts a pair)
    std::uint64_t kata_lead;   // 0x83
    std::uint64_t mark_lead;   // 0x81
    std::uint64_t kata_trail;  // next byte within the katakana trail range
    std::uint64_t mark_trail;  // next byte is 0x5B
};

inline __m128i in_range(__m128i v, unsigned char lo, unsigned char hi)
{
    __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    __m128i width = _mm_set1_epi8(static_cast<char>(hi - lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(shifted, width), shifted);
}

inline __m128i equal_to(__m128i v, unsigned char value)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(value)));
}

inline std::uint64_t bits(__m128i v, int lane)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFFu)
           << (16 * lane);
}

block_masks scan_block(const unsigned char* p)
{
    block_masks m = {0, 0, 0, 0, 0, 0};
    for (int lane = 0; lane < BLOCK / 16; lane++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane + 1));
        m.lead |= bits(_mm_or_si128(in_range(v, 0x80, 0x9F), in_range(v, 0xE0, 0xEF)), lane);
        m.kanji |= bits(in_range(v, KANJI_LEAD_MIN, 0xFF), lane);
        m.kata_lead |= bits(equal_to(v, KATAKANA_LEAD), lane);
        m.mark_lead |= bits(equal_to(v, LONG_VOWEL_FIRST), lane);
        m.kata_trail |= bits(in_range(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX), lane);
        m.mark_trail |= bits(equal_to(next, LONG_VOWEL_SECOND), lane);
    }
    return m;
}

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

// Copies `length` bytes (2 to 66) in whole 32-byte moves; both sides have
// room for the overshoot. Most runs take one move, with no branch.
inline void copy_run(unsigned char* out, const unsigned char* from, int length)
{
    std::memcpy(out, from, 32);
    for (int k = 32; k < length; k += 32)
        std::memcpy(out + k, from + k, 32);
}

// The pairs of one block, numbered 0 to n - 1 in the masks named by_pair.
__attribute__((target("bmi,bmi2,popcnt")))
unsigned char* sift_block(run_state* state, const unsigned char* p, const block_masks& m,
                          std::uint64_t starts, unsigned char* out)
{
    int n = __builtin_popcountll(starts);
    if (n == 0)
        return out;
    std::uint64_t all = (std::uint64_t{1} << n) - 1;
    std::uint64_t kata_starts = (m.kata_lead & m.kata_trail) | (m.mark_lead & m.mark_trail);
    std::uint64_t kanji = _pext_u64(m.kanji, starts);
    std::uint64_t kata = _pext_u64(kata_starts, starts);
    std::uint64_t kept = kanji | kata;
    std::uint64_t adjacent = _pext_u64(starts & (starts >> 2), starts);

    // A line end follows pair j when the pair before it was kept and of
    // another class; the pair before pair 0 is the last one of the last block.
    std::uint64_t prev_kanji = (kanji << 1) | (state->prev == CLASS_KANJI ? 1 : 0);
    std::uint64_t prev_kata = (kata << 1) | (state->prev == CLASS_KATAKANA ? 1 : 0);
    std::uint64_t line_end = ((prev_kanji & ~kanji) | (prev_kata & ~kata)) & all;
    // After a dropped pair the line end directly follows the kept pair
    // before it; for pair 0 that pair went out with an earlier block.
    std::uint64_t after_kept = line_end & kept;
    std::uint64_t after_dropped = line_end & ~kept;
    *out = '\n';
    out += after_dropped & 1;
    std::uint64_t after_next_dropped = after_dropped >> 1;

    // Kept pairs that lie side by side with no line end between go out as
    // one copy.
    std::uint64_t joined = kept & (kept >> 1) & adjacent & ~after_kept;
    std::uint64_t firsts = _pdep_u64(kept & ~(joined << 1), starts);
    std::uint64_t lasts = _pdep_u64(kept & ~joined, starts);
    std::uint64_t ends_here = _pdep_u64(after_kept, starts);
    std::uint64_t ends_next = _pdep_u64(after_next_dropped, starts);
    while (firsts != 0) {
        int first = __builtin_ctzll(firsts);
        int last = __builtin_ctzll(lasts);
        firsts &= firsts - 1;
        lasts &= lasts - 1;
        int length = last + 2 - first;
        copy_run(out, p + first, length);
        out += length;
        out[0] = '\n';
        out[1] = '\n';
        out += static_cast<int>(((ends_here >> last) & 1) + ((ends_next >> last) & 1));
    }

    std::uint64_t top = std::uint64_t{1} << (n - 1);
    state->prev = (kanji & top) ? CLASS_KANJI : (kata & top) ? CLASS_KATAKANA : CLASS_OTHER;
    return out;
}

__attribute__((target("bmi,bmi2,popcnt")))
int sift_runs_blocks(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    unsigned char* o = out;
    int i = take_pending(state, in, count, &o);
    while (i + BLOCK_READ <= count) {
        block_masks m = scan_block(in + i);
        std::uint64_t starts = pair_starts(m.lead);
        o = sift_block(state, in + i, m, starts, o);
        // A pair that starts at the block's last byte took the next byte too.
        i += BLOCK + static_cast<int>(starts >> (BLOCK - 1));
    }
    o = sift_tail(state, in, i, count, o);
    return static_cast<int>(o - out);
}

bool have_block_path()
{
    static const bool have = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return have;
}

#endif

}  // namespace

int sift_runs_scalar(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    unsigned char* o = out;
    int from = take_pending(state, in, count, &o);
    o = sift_tail(state, in, from, count, o);
    return static_cast<int>(o - out);
}

int sift_runs(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
#if defined(SIFT_HAVE_BLOCKS)
    if (have_block_path())
        return sift_runs_blocks(state, in, count, out);
#endif
    return sift_runs_scalar(state, in, count, out);
}

int finish_runs(run_state* state, unsigned char* out)
{
    if (!state->lead_pending)
        return 0;
    state->lead_pending = false;
    return static_cast<int>(emit_pair(state, state->lead, END_MARKER, out) - out);
}
