// From which words a walk can still reach a full stop, so that no walk runs
// forever.
#ifndef CHATTORA_REACHABILITY_H
#define CHATTORA_REACHABILITY_H

#include <cstdint>

#include "chattora/walk_index.h"

// Worked out for every word at once, in one pass over the entries. A pass's
// answers hold for the entries as they were then. Entries added since keep
// every "can" of it true, unless one of them starts at a word that was a
// dead end (a walk there jumped to any entry, and now follows its own): so
// a "can" stands while that is so, and anything else takes a new pass. Each
// load adds a few entries behind the others, so a run takes a few passes.
struct reachability {
    std::uint64_t version;  // of the entries at the pass; 0: none
    std::uint64_t cuts;     // the entries' and the words' drops at the pass
    std::uint64_t drops;
    int entries_then;       // entries and words at the pass
    int words_then;
    int looked_at;          // entries looked at since the pass, from entries_then on
    bool only_grown;        // since the pass, entries were only added, none at a dead end
    bool can_end[MAX_WORDS];
    // Work space of the pass.
    std::int16_t queue[MAX_WORDS];  // word numbers, in 16 bits as the entries have them
    int into_start[MAX_WORDS + 1];
    std::int16_t into[MAX_PAIRS];
};

// Whether a walk at word w (NO_WORD: a word of no entry) can still reach a
// full stop through these entries.
bool can_reach_full_stop(reachability* reach, const entry_table* entries, const word_store* words, int w);

#endif
