// The splitter's classes of a block with SSE2, which every x86-64 processor
// has: 16 bytes a compare.
#include <emmintrin.h>

#include "sjis_blocks.h"
#include "sjis_scan.h"

namespace {

// Unsigned compares by flipping the top bit, which SSE2 compares signed.
inline __m128i flipped(__m128i v)
{
    // Keeps unsigned order under a signed compare: 0x7F becomes -1 and 0x80 becomes 0.
    return _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
}

inline __m128i at_least(__m128i v, unsigned char lo)
{
    // Tests for greater than lo - 1, so lo must not be 0. For lo 0x88 the bound is 0x07, and 0x88
    // itself flips to 0x08, just above it.
    return _mm_cmpgt_epi8(flipped(v), _mm_set1_epi8(static_cast<char>((lo - 1) ^ 0x80)));
}

inline __m128i in_range(__m128i v, unsigned char lo, unsigned char hi)
{
    // hi must stay below 0xFF: there hi + 1 would wrap to the lowest signed value, and no byte
    // would pass.
    return _mm_and_si128(at_least(v, lo), _mm_cmplt_epi8(flipped(v), _mm_set1_epi8(static_cast<char>((hi + 1) ^ 0x80))));
}

inline __m128i equal_to(__m128i v, unsigned char c)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)));
}

inline std::uint64_t bits(__m128i v, int lane)
{
    // Widened before the shift, since lane 3 moves its 16 bits up by 48, past a 32-bit word.
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFFu) << (16 * lane);
}

}  // namespace

splitter_masks find_splitter_masks_sse2(const unsigned char* p)
{
    splitter_masks m = {0, 0, 0, 0, 0};
    for (int lane = 0; lane < SCAN_BLOCK / 16; lane++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
        // In the last lane this reaches p[64], so 65 bytes must be readable.
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane + 1));
        __m128i lead = _mm_or_si128(in_range(v, 0x80, 0x9F), in_range(v, 0xE0, 0xEF));
        __m128i katakana = _mm_and_si128(equal_to(v, KATAKANA_LEAD), in_range(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX));
        __m128i mark = _mm_and_si128(equal_to(v, 0x81), in_range(next, 0x41, 0x44));
        m.lead |= bits(lead, lane);
        m.kanji |= bits(at_least(v, KANJI_LEAD_MIN), lane);
        m.katakana |= bits(katakana, lane);
        m.mark |= bits(mark, lane);
        m.line_end |= bits(equal_to(v, '\n'), lane);
    }
    return m;
}
