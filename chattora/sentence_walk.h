// One utterance: a walk through the pair table from the start word to a
// full stop.
#ifndef CHATTORA_SENTENCE_WALK_H
#define CHATTORA_SENTENCE_WALK_H

#include "chattora/pair_table.h"

constexpr int MAX_WALK_STEPS = 100000;  // ordinary corpora need a few dozen

// Writes the start word and then successors drawn from the table, until a
// full-stop word, then "\n"; the words go into `text` as far as they fit,
// the last one always. A walk that can no longer reach a full stop, or that
// runs MAX_WALK_STEPS steps, is closed with "．" and a warning. The slot
// holds the last word on return.
void generate_sentence(unsigned char* word, pair_table* table, unsigned char* text);

#endif
