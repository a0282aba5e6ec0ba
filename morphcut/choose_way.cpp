// The one place that chooses how to cut: the ways of this build, a row for
// each level, and the widest of them that the processor has and that
// SUITE_SIMD allows.
#include "morphcut/cut_places.h"
#include "morphcut/cut_plain.h"
#include "simd/cpu_features.h"

const way_table<cut_fn> CUT_WAYS = {{
    {cut_text_words, "words"},
    {SUITE_X86_WAY(cut_text_sse2), BASELINE_NAME},
    {CUT_PLACES_HOLD_A_LINE_END ? SUITE_X86_WAY(cut_text_avx2) : nullptr, "avx2"},
    {CUT_PLACES_HOLD_A_LINE_END ? SUITE_X86_WAY(cut_text_avx512) : nullptr, "avx512"},
}};

int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return chosen_function(CUT_WAYS)(c, in, count, out);
}
