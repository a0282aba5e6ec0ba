// The one place that chooses how to cut: the widest way that is built in,
// that the processor has, and that SUITE_SIMD allows; and the end of the
// input, which every way ends alike.
#include "cpu_features.h"
#include "cut_plain.h"

namespace {

using cut_fn = int (*)(cutter*, const unsigned char*, int, unsigned char*);

// The level of vector instructions that each way needs, and the way itself
// where it is built in.
constexpr simd_level NEEDS[CUT_WAYS] = {SIMD_NONE, SIMD_BASELINE, SIMD_AVX2, SIMD_AVX512};

cut_fn way_function(cut_way way)
{
    switch (way) {
#if defined(SUITE_SIMD_X86)
    case CUT_SSE2:
        return cut_text_sse2;
#if !defined(_WIN32)  // their places hold line ends of one byte
    case CUT_AVX2:
        return cut_text_avx2;
    case CUT_AVX512:
        return cut_text_avx512;
#endif
#endif
    case CUT_WORDS:
        return cut_text_words;
    default:
        return nullptr;
    }
}

bool is_built_in(int way)
{
    return way_function(static_cast<cut_way>(way)) != nullptr;
}

// Asked once; a plain variable rather than a local static, whose guard
// would need the C++ runtime.
cut_fn chosen = nullptr;

}  // namespace

bool can_cut_by(cut_way way)
{
    return host_runs_way(way, NEEDS, is_built_in);
}

cut_way chosen_cut_way()
{
    return static_cast<cut_way>(widest_chosen_way(CUT_WAYS, NEEDS, is_built_in));
}

const char* cut_way_name(cut_way way)
{
    const char* const NAMES[CUT_WAYS] = {"words", "sse2", "avx2", "avx512"};
    return NAMES[way];
}

int cut_text_by(cut_way way, cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return way_function(way)(c, in, count, out);
}

int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    if (chosen == nullptr)
        chosen = way_function(chosen_cut_way());
    return chosen(c, in, count, out);
}

int cut_text_plain(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return static_cast<int>(cut_tail(c, in, 0, count, out) - out);
}

int finish_cut(cutter* c, unsigned char* out)
{
    unsigned char* o = out;
    if (c->lead_pending) {
        c->lead_pending = false;
        o = cut_pair(c, c->lead, 0, o);
    }
    return static_cast<int>(end_line(c, o) - out);
}
