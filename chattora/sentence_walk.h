// One utterance: a walk through the pair table from the start word to a
// full stop.
#ifndef CHATTORA_SENTENCE_WALK_H
#define CHATTORA_SENTENCE_WALK_H

#include "chattora/pair_table.h"
#include "chattora/transcript.h"

constexpr int MAX_WALK_STEPS = 100000;  // ordinary corpora need a few dozen

// Writes the start word and then successors drawn from the table to the
// transcript's line, until a full-stop word; the words go into `text` as
// far as they fit, the last one always. A walk that can no longer reach a
// full stop, or that runs MAX_WALK_STEPS steps, is closed with "．", and
// returns true, for main's warning. The slot holds the last word on
// return; the line's end is the caller's.
bool generate_sentence(unsigned char* word, pair_table* table, unsigned char* text, transcript* out);

#endif
