// The AVX2 way, for x86 processors that have AVX2 and BMI2: the block's
// classes from 32-byte compares; the two places of each byte interleaved in
// registers, and those in use gathered eight at a time by byte shuffles.
#include <immintrin.h>

#include "avx2_gather.h"
#include "classes_avx2.h"
#include "cpu_features.h"
#include "cut_places.h"

namespace {

static_assert(8 <= CUT_SLACK, "a gather's store stays within the slack");

// Writes to `out`, in order, the bytes of `bytes` whose bits are set in the
// low 16 bits of `mask`, 8 at a time: one shuffle gathers those of each half
// to its front, and the halves are stored one after the other. Returns the
// new end; 8 bytes past it may be overwritten.
SUITE_AVX2
inline unsigned char* gather_16(__m128i bytes, unsigned mask, unsigned char* out)
{
    const std::uint64_t high_half = 0x0808080808080808u;
    unsigned low = mask & 0xFFu;
    unsigned high = (mask >> 8) & 0xFFu;
    __m128i index = _mm_set_epi64x(static_cast<long long>(GATHER.index[high] | high_half),
                                   static_cast<long long>(GATHER.index[low]));
    __m128i packed = _mm_shuffle_epi8(bytes, index);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    out += __builtin_popcount(low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
    return out + __builtin_popcount(high);
}

// Writes to `out` what is in use of 32 bytes that have two places each, in
// the order byte 0's first place, its second place, byte 1's first place...:
// the first places are the bytes of `first`, in use where `first_used` has
// their bits set, and the same for the second. Returns the new end; 8 bytes
// past it may be overwritten.
SUITE_AVX2
inline unsigned char* gather_two_places(__m256i first, __m256i second, std::uint32_t first_used,
                                        std::uint32_t second_used, unsigned char* out)
{
    std::uint64_t used = _pdep_u64(first_used, 0x5555555555555555u) | _pdep_u64(second_used, 0xAAAAAAAAAAAAAAAAu);
    // Each 128-bit lane interleaves 8 bytes of each: the low halves give
    // bytes 0 to 7 and 16 to 23, the high halves 8 to 15 and 24 to 31.
    __m256i low = _mm256_unpacklo_epi8(first, second);
    __m256i high = _mm256_unpackhi_epi8(first, second);
    __m256i bytes_0_to_15 = _mm256_permute2x128_si256(low, high, 0x20);
    __m256i bytes_16_to_31 = _mm256_permute2x128_si256(low, high, 0x31);
    out = gather_16(_mm256_castsi256_si128(bytes_0_to_15), static_cast<unsigned>(used), out);
    out = gather_16(_mm256_extracti128_si256(bytes_0_to_15, 1), static_cast<unsigned>(used >> 16), out);
    out = gather_16(_mm256_castsi256_si128(bytes_16_to_31), static_cast<unsigned>(used >> 32), out);
    return gather_16(_mm256_extracti128_si256(bytes_16_to_31, 1), static_cast<unsigned>(used >> 48), out);
}

SUITE_AVX2
inline unsigned char* cut_block_avx2(cut_carry* carry, const unsigned char* p, unsigned char* out)
{
    block_cuts cuts = plan_block(carry, splitter_masks_256(p), p[SCAN_BLOCK]);
    block_places plan = plan_places(cuts);
    const __m256i newline = _mm256_set1_epi8('\n');
    for (int lane = 0; lane < SCAN_BLOCK / 32; lane++) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
        __m256i starts = byte_mask(static_cast<std::uint32_t>(cuts.starts >> (32 * lane)));
        __m256i first = _mm256_andnot_si256(equal_to_256(v, '\n'), _mm256_blendv_epi8(v, newline, starts));
        __m256i second = _mm256_blendv_epi8(newline, v, starts);
        out = gather_two_places(first, second, static_cast<std::uint32_t>(plan.first >> (32 * lane)),
                                static_cast<std::uint32_t>(plan.second >> (32 * lane)), out);
    }
    return finish_places(p, cuts, out);
}

}  // namespace

SUITE_AVX2
int cut_text_avx2(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return walk_blocks<cut_rules, cut_block_avx2>(c, in, count, out);
}
