// The ways of the cutter: each in the namespace of its instruction set,
// under the same name, from a source of its own (cut_words.cpp,
// cut_sse2.cpp, cut_avx2.cpp, cut_avx512.cpp), and the table of them, a row
// for each level, from which choose_way.cpp takes the widest that the
// processor has and the setting allows. A new way is its source and its
// line here.
#ifndef MORPHCUT_WAYS_H
#define MORPHCUT_WAYS_H

#include "morphcut/cut.h"
#include "morphcut/cut_places.h"
#include "simd/cpu_features.h"

#define CUT_WAY int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out)
namespace words { CUT_WAY; }
namespace sse2 { CUT_WAY; }
namespace avx2 { CUT_WAY; }
namespace avx512 { CUT_WAY; }
#undef CUT_WAY

// The wide ways write a line end into one of their places, which holds one
// only where the host's line end is one byte.
inline const way_table<cut_fn> CUT_WAYS = {{
    {words::cut_text, "words"},
    {SUITE_X86_WAY(sse2::cut_text), BASELINE_NAME},
    {CUT_PLACES_HOLD_A_LINE_END ? SUITE_X86_WAY(avx2::cut_text) : nullptr, "avx2"},
    {CUT_PLACES_HOLD_A_LINE_END ? SUITE_X86_WAY(avx512::cut_text) : nullptr, "avx512"},
}};

#endif
