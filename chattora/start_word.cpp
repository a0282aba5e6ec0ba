// Where an utterance begins: a run of one character class, cut from what
// was just said or, one draw in five, from what was said before that.
#include <cstring>

#include "chattora/start_word.h"

#include "chattora/chattora.h"
#include "chattora/morpheme_file.h"
#include "chattora/random_choice.h"
#include "scan/sjis_scan.h"

namespace {

// 人工知能
const unsigned char FALLBACK_START_WORD[] = "\x90\x6C\x8D\x48\x92\x6D\x94\x5C";

constexpr int MIN_START_WORD = 4;  // two double-byte characters
constexpr int PREVIOUS_CHANCE = 5;  // one draw in five takes the utterance before

// What was said before the current utterance; at the start, a sentence that
// the corpus never receives.
unsigned char previous_utterance[TEXT_SIZE] =
    "\x8E\x84\x82\xCD\x90\x6C\x8D\x48\x96\xB3\x94\x5C\x82\xC5\x82\xB7\x81\x44";  // 私は人工無能です．

void copy_text(unsigned char* to, const unsigned char* from)
{
    int n = bounded_length(from, TEXT_SIZE - 1);
    std::memcpy(to, from, static_cast<std::size_t>(n));
    std::memset(to + n, 0, static_cast<std::size_t>(TEXT_SIZE - n));
}

int count_class_changes(const unsigned char* pairs)
{
    char_class cls = class_at(pairs, 0);
    int changes = 0;
    for (int i = 0; i < TEXT_SIZE && pairs[i] != 0; i += 2) {
        if (class_at(pairs, i) != cls) {
            changes++;
            cls = class_at(pairs, i);
        }
    }
    return changes;
}

// The position of the first pair of run k (k at most the number of changes).
int find_run(const unsigned char* pairs, int k)
{
    char_class cls = class_at(pairs, 0);
    int seen = 0;
    int i = 0;
    while (i < TEXT_SIZE && pairs[i] != 0) {
        if (class_at(pairs, i) != cls) {
            seen++;
            cls = class_at(pairs, i);
        }
        if (seen >= k)
            break;
        i += 2;
    }
    return i;
}

// Copies the run that starts at i, up to its first punctuation mark, into
// the slot; stops before a pair that would make it longer than MAX_START_WORD.
void copy_run(unsigned char* word, const unsigned char* pairs, int i)
{
    char_class cls = class_at(pairs, i);
    int j = 0;
    while (i < TEXT_SIZE && pairs[i] != 0 && class_at(pairs, i) == cls && !is_punctuation(pairs + i) &&
           j + 2 <= MAX_START_WORD) {
        word[j] = pairs[i];
        word[j + 1] = pairs[i + 1];
        i += 2;
        j += 2;
    }
    std::memset(word + j, 0, static_cast<std::size_t>(WORD_SIZE - j));
}

}  // namespace

void choose_start_word(unsigned char* word, const unsigned char* text)
{
    int d = random_below(PREVIOUS_CHANCE);
    unsigned char source[TEXT_SIZE];
    copy_text(source, d > 3 ? previous_utterance : text);

    unsigned char pairs[PAIRS_SIZE];
    extract_double_bytes(pairs, source, bounded_length(source, TEXT_SIZE - 1));
    int k = random_below(count_class_changes(pairs) + 1);
    copy_run(word, pairs, find_run(pairs, k));

    if (bounded_length(word, WORD_SIZE) < MIN_START_WORD) {
        std::memset(word, 0, WORD_SIZE);
        std::memcpy(word, FALLBACK_START_WORD, sizeof FALLBACK_START_WORD - 1);
    }
    copy_text(previous_utterance, text);
}
