// The AVX2 way, for x86 processors that have AVX2 and BMI2: the block's
// masks from 32-byte compares, and the kept bytes gathered eight at a time
// by byte shuffles.
#include <immintrin.h>

#include "avx2_gather.h"
#include "classes_avx2.h"
#include "cpu_features.h"
#include "sift_plan.h"

namespace {

// A line end inserted moves what follows it by three stores of 32 bytes.
constexpr int INSERT_REACH = 3 * 32 + 1;
static_assert(INSERT_REACH <= SIFT_SLACK, "the moves stay within the slack");

// Writes the bytes of p[0, 64) whose bits are set in `keep`, in order, with
// '\n' in place of those also set in `newline`, and a '\n' inserted after
// each byte whose bit is set in `cuts`. Returns the new end; the bytes up to
// INSERT_REACH past it may be overwritten.
SUITE_AVX2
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
    out = gather_64(bytes, keep, out);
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

// Where the block's line ends go. A line end takes the place of a byte that
// is dropped anyway where it can: the first byte of the dropped pair that
// it follows; after a kept pair, the byte after that pair (a single byte, or
// the first byte of a dropped pair, whose second byte then takes that
// pair's own line end). Only between two kept pairs must it be inserted.
struct gather_plan {
    std::uint64_t keep;     // bytes that go out, those of `newline` as '\n'
    std::uint64_t newline;
    std::uint64_t cuts;     // bytes after which a '\n' is inserted
    int line_ends_after;    // line ends that fall past the block's last byte
};

inline gather_plan plan_gather(const block_runs& runs)
{
    const std::uint64_t kept_bytes = runs.kept | (runs.kept << 1);
    const std::uint64_t in_place = runs.line_end & ~runs.kept;
    const std::uint64_t after_kept = runs.line_end & runs.kept & ~(std::uint64_t{1} << (BLOCK - 1));
    const std::uint64_t moved = after_kept << 2;  // the byte after the pair
    gather_plan plan;
    plan.newline = in_place | (moved & ~kept_bytes & ~in_place) | ((moved & in_place) << 1);
    plan.cuts = (moved & kept_bytes) >> 1;
    plan.keep = kept_bytes | plan.newline;
    plan.line_ends_after = static_cast<int>((after_kept >> (BLOCK - 2)) & 1) +
                           static_cast<int>((moved & in_place) >> (BLOCK - 1));
    return plan;
}

SUITE_AVX2
inline unsigned char* sift_block_avx2(sift_carry* carry, const unsigned char* p, unsigned char* out)
{
    block_runs runs = find_runs(carry, run_masks_256(p));
    gather_plan plan = plan_gather(runs);
    out = gather_block(p, plan.keep, plan.newline, plan.cuts, out);
    out = finish_block(p, runs, out);
    for (int k = 0; k < plan.line_ends_after; k++)
        *out++ = '\n';
    return out;
}

}  // namespace

SUITE_AVX2
int sift_runs_avx2(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    return walk_blocks<sift_rules, sift_block_avx2>(state, in, count, out);
}
