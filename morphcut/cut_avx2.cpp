// The AVX2 way, for x86 processors that have AVX2 and BMI2: the block's
// classes from 32-byte compares; the two places of each byte interleaved,
// and those in use gathered eight at a time by byte shuffles.
#include <immintrin.h>

#include "avx2_gather.h"
#include "cut_places.h"
#include "sjis_avx2.h"

namespace {

#define BLOCK_TARGET "avx2,bmi,bmi2,lzcnt,popcnt"

__attribute__((target(BLOCK_TARGET)))
splitter_masks scan_block(const unsigned char* p)
{
    splitter_masks m = {0, 0, 0, 0, 0};
    for (int lane = 0; lane < SCAN_BLOCK / 32; lane++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
        __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane + 1));
                        __m256i kata = _mm256_and_si256(equal_to_256(v, KATAKANA_LEAD),
                                        in_range_256(next, KATAKANA_TRAIL_MIN, KATAKANA_TRAIL_MAX));
        __m256i mark = _mm256_and_si256(equal_to_256(v, 0x81), in_range_256(next, 0x41, 0x44));
        m.lead |= lane_bits(lead_bytes_256(v), lane);
        m.kanji |= lane_bits(kanji_leads_256(v), lane);
        m.katakana |= lane_bits(kata, lane);
        m.mark |= lane_bits(mark, lane);
        m.line_end |= lane_bits(equal_to_256(v, '\n'), lane);
    }
    return m;
}

// The 128 places of the block's bytes, in order, at `places`.
__attribute__((target(BLOCK_TARGET)))
void fill_places(const unsigned char* p, const block_cuts& cuts, const block_places& plan, unsigned char* places)
{
    const __m256i newline = _mm256_set1_epi8('\n');
    for (int lane = 0; lane < SCAN_BLOCK / 32; lane++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
        __m256i starts = byte_mask(static_cast<std::uint32_t>(cuts.starts >> (32 * lane)));
        __m256i zeroed = byte_mask(static_cast<std::uint32_t>(plan.zeroed >> (32 * lane)));
        __m256i first = _mm256_andnot_si256(zeroed, _mm256_blendv_epi8(v, newline, starts));
        __m256i second = _mm256_blendv_epi8(newline, v, starts);
        // Each 128-bit lane interleaves 8 bytes of each: the low halves give
        // bytes 0 to 7 and 16 to 23, the high halves 8 to 15 and 24 to 31.
        __m256i lo = _mm256_unpacklo_epi8(first, second);
        __m256i hi = _mm256_unpackhi_epi8(first, second);
        _mm256_store_si256(reinterpret_cast<__m256i*>(places + 64 * lane), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_store_si256(reinterpret_cast<__m256i*>(places + 64 * lane + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
}

// Gathers the places of 32 bytes that are in use to `out`. Returns the new
// end; 8 bytes past it may be overwritten.
__attribute__((target(BLOCK_TARGET)))
inline unsigned char* gather_half(const unsigned char* places, std::uint32_t first, std::uint32_t second,
                                  unsigned char* out)
{
    std::uint64_t used = _pdep_u64(first, 0x5555555555555555u) | _pdep_u64(second, 0xAAAAAAAAAAAAAAAAu);
    for (int group = 0; group < 8; group++) {
        unsigned mask = static_cast<unsigned>(used >> (8 * group)) & 0xFFu;
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(places + 8 * group));
        __m128i index = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&GATHER.index[mask]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, index));
        out += __builtin_popcount(mask);
    }
    return out;
}

__attribute__((target(BLOCK_TARGET)))
inline unsigned char* cut_block_avx2(block_carry* carry, const unsigned char* p, unsigned char* out)
{
    block_cuts cuts = plan_block(carry, scan_block(p), p[SCAN_BLOCK]);
    block_places plan = plan_places(cuts);
    alignas(32) unsigned char places[2 * SCAN_BLOCK];
    fill_places(p, cuts, plan, places);
    out = gather_half(places, static_cast<std::uint32_t>(plan.first), static_cast<std::uint32_t>(plan.second), out);
    out = gather_half(places + SCAN_BLOCK, static_cast<std::uint32_t>(plan.first >> 32),
                      static_cast<std::uint32_t>(plan.second >> 32), out);
    return finish_places(p, cuts, out);
}

}  // namespace

__attribute__((target(BLOCK_TARGET)))
int cut_text_avx2(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return cut_blocks<cut_block_avx2>(c, in, count, out);
}
