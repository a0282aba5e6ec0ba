// Every value of a block modulo 256 at once, the same for each block way
// that stops before a value that runs on past the block (64-bit words,
// SSE2, AVX2), each over lanes of its own.
//
// 10^8 is a multiple of 256, so a value's last eight digits are all that
// count, and they are summed by doubling: each digit with the one before
// it, each pair with the pair before it, each four with the four before
// them, as far as the value reaches. A step that no run of digits in the
// block reaches is left out: short values, the usual kind, take one or two
// steps.
//
// A way's lanes are a type W with
//   lane, LANES                the block as LANES values of type lane;
//   before<S>(const lane* x, l) lane l of the block moved on by S bytes,
//                              each byte the one S places before it; the
//                              block starts outside any value, so what lies
//                              before it counts as no digit;
//   add(a, b), both(a, b)      bytes added modulo 256, and bits in both;
//   times<K>(x)                each byte times K, modulo 256.
//
// The functions here take and give the lanes by value, so they must have
// the way's instructions: a way's source that needs more than its family's
// baseline defines DOUBLING_TARGET as its target attribute before it
// includes this header, which each way's source includes alone.
#ifndef SONIFEX_BLOCK_DOUBLING_H
#define SONIFEX_BLOCK_DOUBLING_H

#include <cstdint>

#if !defined(DOUBLING_TARGET)
#define DOUBLING_TARGET
#endif

namespace block_doubling_detail {

// One step: each sum plus the sum S places before it times K, where the
// run of digits reaches that far.
template <class W, int S, unsigned K>
DOUBLING_TARGET __attribute__((always_inline)) inline void add_before(typename W::lane* sum, const typename W::lane* run)
{
    typename W::lane next[W::LANES];
    for (int l = 0; l < W::LANES; l++)
        next[l] = W::add(sum[l], W::template times<K>(W::both(W::template before<S>(sum, l), run[l])));
    for (int l = 0; l < W::LANES; l++)
        sum[l] = next[l];
}

// The runs of digits S bytes further back: a byte stays in its run where
// the run reaching it also reaches S bytes before that byte's own reach.
template <class W, int S>
DOUBLING_TARGET __attribute__((always_inline)) inline void reach_further(typename W::lane* run)
{
    for (int l = W::LANES - 1; l >= 0; l--)
        run[l] = W::both(run[l], W::template before<S>(run, l));
}

}  // namespace block_doubling_detail

// *x times K modulo 256 by doublings and sums, in place, for lanes whose
// bytes wrap by themselves when added: one addition for each bit of K
// after its lowest, and one for each further bit that is set.
template <class W, unsigned K>
DOUBLING_TARGET __attribute__((always_inline)) inline void times_by_doubling(typename W::lane* x)
{
    static_assert(K > 0 && K < 256, "a factor of a byte");
    typename W::lane sum = *x;
    bool started = false;
    for (unsigned k = K;; k >>= 1) {
        if (k & 1) {
            sum = started ? W::add(sum, *x) : *x;
            started = true;
        }
        if (k >> 1 == 0)
            break;
        *x = W::add(*x, *x);
    }
    *x = sum;
}

// sum: the digits' values (0 for a byte that is no digit), which become,
// at every byte that ends a value, that value modulo 256; digits: 0xFF at
// each digit; digit_bits: the same, a bit a byte. Always inlined into the
// way's own code, which has the way's instructions.
template <class W>
DOUBLING_TARGET __attribute__((always_inline)) inline void block_remainders(typename W::lane* sum, const typename W::lane* digits,
                                                            std::uint64_t digit_bits)
{
    using namespace block_doubling_detail;
    std::uint64_t runs = digit_bits & digit_bits << 1;  // bit i: digits at i - 1 and i
    if (runs == 0)
        return;
    typename W::lane run[W::LANES];  // run[i]: the bytes i - k to i are all digits, for the k of the step
    for (int l = 0; l < W::LANES; l++)
        run[l] = W::both(digits[l], W::template before<1>(digits, l));
    add_before<W, 1, 10>(sum, run);
    runs &= runs << 1;  // digits from i - 2 to i
    if (runs == 0)
        return;
    reach_further<W, 1>(run);
    add_before<W, 2, 100>(sum, run);
    runs &= runs << 2;  // digits from i - 4 to i
    if (runs == 0)
        return;
    reach_further<W, 2>(run);
    add_before<W, 4, 10000 % 256>(sum, run);
}

#endif
