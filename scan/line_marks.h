// The lines of a text 64 bytes at a time, for the readers of line files
// (the corpus loader): where lines end, where zero bytes, bytes of 0x80 or
// above and bytes that lead UTF-8 are, as bit masks, bit k for byte k. So little work needs no
// choice of ways: each processor takes the instructions that all of its
// kind have (SSE2 on x86-64, Advanced SIMD on 64-bit ARM), any other eight
// bytes at a time.
#ifndef SCAN_LINE_MARKS_H
#define SCAN_LINE_MARKS_H

#include <cstdint>

#include "scan/sjis_blocks.h"
#include "scan/utf8_lines.h"

#if defined(__SSE2__)
#include "simd/sse2.h"
#elif defined(__ARM_NEON)
#include "simd/neon.h"
#endif

struct line_marks {
    std::uint64_t line_end = 0;  // '\n'
    std::uint64_t zero = 0;
    std::uint64_t high = 0;      // 0x80 or above
    std::uint64_t utf8_lead = 0; // UTF8_LEAD_MIN to UTF8_LEAD_MAX
};

#if defined(__SSE2__)

inline line_marks line_marks_of(const unsigned char* p)
{
    line_marks m;
    for (int lane = 0; lane < SCAN_BLOCK / 16; lane++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
        m.line_end |= sse2::lane_bits(sse2::equal_to(v, '\n'), lane);
        m.zero |= sse2::lane_bits(sse2::equal_to(v, 0), lane);
        m.high |= sse2::lane_bits(v, lane);
        m.utf8_lead |= sse2::lane_bits(sse2::in_range(v, UTF8_LEAD_MIN, UTF8_LEAD_MAX), lane);
    }
    return m;
}

#elif defined(__ARM_NEON)

inline line_marks line_marks_of(const unsigned char* p)
{
    uint8x16_t ends[4], zeros[4], highs[4], leads[4];
    for (int k = 0; k < 4; k++) {
        uint8x16_t v = vld1q_u8(p + 16 * k);
        ends[k] = vceqq_u8(v, vdupq_n_u8('\n'));
        zeros[k] = vceqzq_u8(v);
        highs[k] = vcgeq_u8(v, vdupq_n_u8(0x80));
        leads[k] = neon::in_range(v, UTF8_LEAD_MIN, UTF8_LEAD_MAX);
    }
    line_marks m;
    m.line_end = neon::block_bits(ends);
    m.zero = neon::block_bits(zeros);
    m.high = neon::block_bits(highs);
    m.utf8_lead = neon::block_bits(leads);
    return m;
}

#else

inline line_marks line_marks_of(const unsigned char* p)
{
    line_marks m;
    for (int word = 0; word < SCAN_BLOCK / 8; word++) {
        std::uint64_t w = load_first_low(p + 8 * word);
        m.line_end |= byte_bits(bytes_equal(w, '\n')) << (8 * word);
        m.zero |= byte_bits(bytes_equal(w, 0)) << (8 * word);
        m.high |= byte_bits(w & BYTE_HIGHS) << (8 * word);
        m.utf8_lead |= byte_bits(bytes_within(w, UTF8_LEAD_MIN, UTF8_LEAD_MAX)) << (8 * word);
    }
    return m;
}

#endif

#endif
