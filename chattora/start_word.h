// Where an utterance begins.
#ifndef CHATTORA_START_WORD_H
#define CHATTORA_START_WORD_H

constexpr int MAX_START_WORD = 46;  // 23 double-byte characters

// Picks a run of one character class from `text` or, one draw in five, from
// the utterance before it, as the start word; then remembers `text`.
void choose_start_word(unsigned char* word, const unsigned char* text);

#endif
