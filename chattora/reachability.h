// From which words a walk can still reach a full stop, so that no walk runs
// forever.
#ifndef CHATTORA_REACHABILITY_H
#define CHATTORA_REACHABILITY_H

#include <cstdint>

#include "walk_index.h"

struct reachability {
    // Each word the walk meets is looked at once for each version of the
    // entries, by a short search forward; only a search that runs long
    // works it out for all words at once.
    std::uint64_t known[MAX_WORDS];  // the version for which can_end[w] holds
    bool can_end[MAX_WORDS];
    std::uint64_t all_known;         // the version for which every can_end holds
    // Work space of the searches.
    int searched[MAX_WORDS];
    int search_count;
    int queue[MAX_WORDS];
    int into_start[MAX_WORDS + 1];
    int into[MAX_PAIRS];
};

// Whether a walk at word w (NO_WORD: a word of no entry) can still reach a
// full stop through these entries.
bool can_reach_full_stop(reachability* reach, const entry_table* entries, const word_store* words, int w);

#endif
