// Shift-JIS text 64 bytes at a time: which bytes are lead bytes, and which
// of those start a pair, as bit masks (bit k for byte k), found without a
// branch on the text; and the index of a pair in a table of all 65536.
// Shared by the filters that walk their input a block at a time.
#ifndef SCAN_SJIS_BLOCKS_H
#define SCAN_SJIS_BLOCKS_H

#include <cstdint>

#include "scan/sjis_scan.h"
#include "simd/block.h"
#include "simd/byte_words.h"

constexpr std::uint64_t EVEN_BITS = 0x5555555555555555u;

// The bytes of a block that start a pair, given that byte 0 is not the second
// byte of a pair. A byte after a non-lead byte is always where a character
// starts, so within each run of lead bytes the pairs start at the run's 1st,
// 3rd, 5th... byte. Adding a run's lowest bit to the mask clears the whole run
// by carrying, which picks out the runs that begin at an even position.
inline std::uint64_t pair_starts(std::uint64_t lead)
{
    std::uint64_t run_begins = lead & ~(lead << 1);
    std::uint64_t from_even = lead & ~(lead + (run_begins & EVEN_BITS));
    std::uint64_t from_odd = lead & ~from_even;
    return (from_even & EVEN_BITS) | (from_odd & ~EVEN_BITS);
}

// The bytes just after a byte of one kind, up to the next stop: `stops`
// are the places that end a chain (where pairs start, and whatever else
// the caller wants to end one), `of_kind` those of them of the kind. A bit
// just after each stop of the kind, added to the bytes that are no stop,
// carries up to the next stop, over the second byte of its pair and any
// single bytes between; the result holds the stops so reached. *carried
// is the same bit from the block before, and is set for the next block
// when a chain runs out of the top: the block's last stop is of the kind,
// or there is none and the kind goes on.
inline std::uint64_t after_kind(std::uint64_t stops, std::uint64_t of_kind, std::uint64_t* carried)
{
    std::uint64_t sum;
    bool out = __builtin_add_overflow(~stops, (of_kind << 1) | *carried, &sum);
    *carried = static_cast<std::uint64_t>(out) | (of_kind >> (SCAN_BLOCK - 1));
    return sum & stops;
}

// The classes of the 64 bytes at p, each taken with the byte after it (p[64]
// for the last): bit k for byte k. Which of them start pairs is for the
// caller to say. Found for each instruction set by its own finder, in the
// classes_ header of each beside this one.
//
// As the morpheme cut reads them:
struct morpheme_masks {
    std::uint64_t lead = 0;       // lead byte
    std::uint64_t kanji = 0;      // KANJI_LEAD_MIN or above
    std::uint64_t katakana = 0;   // a katakana pair (not the long-vowel mark)
    std::uint64_t mark = 0;       // one of the marks that stand alone
    std::uint64_t line_end = 0;   // '\n'
    std::uint64_t high = 0;       // 0x80 or above
    std::uint64_t utf8_lead = 0;  // UTF8_LEAD_MIN to UTF8_LEAD_MAX, where UTF-8 sequences start
};

// As the runs read them:
struct run_masks {
    std::uint64_t lead = 0;   // lead byte
    std::uint64_t kanji = 0;  // KANJI_LEAD_MIN or above: kanji when it starts a pair
    std::uint64_t kata = 0;   // with the byte after it, katakana or the long-vowel mark
    std::uint64_t end = 0;    // END_MARKER, which ends the input
    // For whole runs, with the byte after it:
    std::uint64_t kanji_mark = 0;  // one of the marks that count as kanji
    std::uint64_t counter = 0;     // ヵ or ヶ
};


// Where the pair a, b sits in a table of all pairs, indexed by its two
// bytes read as one 16-bit number in the machine's own order.
constexpr int pair_index(int a, int b)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return a << 8 | b;
#else
    return b << 8 | a;
#endif
}

#endif
