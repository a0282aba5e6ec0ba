// The shortest of several timed runs of the same work, for the in-process
// benchmarks: the shortest is the one the rest of the machine disturbed least.
#ifndef BENCH_BEST_OF_H
#define BENCH_BEST_OF_H

#include <chrono>

template <class Work>
double best_seconds(int rounds, Work work)
{
    double best = 1e9;
    for (int round = 0; round < rounds; round++) {
        auto start = std::chrono::steady_clock::now();
        work();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = seconds < best ? seconds : best;
    }
    return best;
}

#endif
