// The ways of a fast path that this host can run, for the tests that hold
// every way against the plain rules.
#ifndef TESTS_HOST_WAYS_H
#define TESTS_HOST_WAYS_H

#include <vector>

#include "simd/cpu_features.h"

// The levels of the table whose ways this build has and this host runs,
// the widest first.
template <class Fn>
std::vector<int> host_levels(const way_table<Fn>& ways)
{
    std::vector<int> levels;
    for (int level = SIMD_LEVELS - 1; level >= SIMD_NONE; level--) {
        if (host_runs_way(ways, level))
            levels.push_back(level);
    }
    return levels;
}

#endif
