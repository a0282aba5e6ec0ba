// One utterance: a walk from the start word to a successor drawn from the
// pair table, again and again, until a full-stop word.
//
// The successors of a word are the `next` of every entry whose `prev` is the
// word, in table order; a word that is no entry's `prev` is followed by the
// `next` of a randomly drawn entry. The table's index finds them without a
// scan and draws exactly the entry that a scan would find. It also knows
// from which words a full stop can still be reached, so that no walk runs
// forever.
#include <cstring>

#include "chattora/sentence_walk.h"

#include "chattora/random_choice.h"

namespace {

const unsigned char CLOSING_WORD[] = {MARK_FIRST, FULL_WIDTH_FULL_STOP};  // ．
constexpr int MARK_SIZE = 2;  // the full-stop mark that begins the last word

// The utterance as the text buffer keeps it for the next pass, which splits
// it. Every word but the last goes in while it leaves room for a mark; from
// the first that does not, none of them does. The last word always goes
// in, or at least its mark, so that a stored utterance ends in a full stop
// and its morphemes end with a line end.
struct kept_text {
    unsigned char* text = nullptr;
    int length = 0;
    bool full = false;
};

void keep_word(kept_text* k, const unsigned char* word, int n)
{
    if (k->full || k->length + n + MARK_SIZE > TEXT_SIZE - 1) {
        k->full = true;
        return;
    }
    std::memcpy(k->text + k->length, word, static_cast<std::size_t>(n));
    k->length += n;
    k->text[k->length] = 0;
}

void keep_last_word(kept_text* k, const unsigned char* word, int n)
{
    if (k->length + n > TEXT_SIZE - 1)
        n = MARK_SIZE;
    std::memcpy(k->text + k->length, word, static_cast<std::size_t>(n));
    k->length += n;
    k->text[k->length] = 0;
}


// The k-th entry (from 0, in table order) whose `prev` is the word.
int pick_successor(const entry_table* entries, int w, int n)
{
    return successor(entries, w, random_below(n));
}

int pick_random_next(const entry_table* entries)
{
    return entries->next[random_below(entries->count)];
}

// Leaves the word in the caller's slot, NUL to its end.
void fill_slot(unsigned char* slot, const unsigned char* word, int n)
{
    std::memcpy(slot, word, static_cast<std::size_t>(n));
    std::memset(slot + n, 0, static_cast<std::size_t>(WORD_SIZE - n));
}

}  // namespace

bool generate_sentence(unsigned char* word, pair_table* table, unsigned char* text, transcript* out)
{
    bool closed = false;
    int start_length = bounded_length(word, MAX_WORD);
    kept_text kept;
    kept.text = text;
    kept.length = bounded_length(text, TEXT_SIZE - 1);
    text[kept.length] = 0;
    put_transcript(out, word, start_length);
    keep_word(&kept, word, start_length);

    const word_store* words = &table->words;
    const entry_table* entries = &table->entries;
    int w = find_word(words, word, start_length);
    for (int steps = 0;; steps++) {
        if (!can_reach_full_stop(&table->reach, entries, words, w) || steps == MAX_WALK_STEPS) {
            closed = true;
            put_transcript(out, CLOSING_WORD, MARK_SIZE);
            keep_last_word(&kept, CLOSING_WORD, MARK_SIZE);
            fill_slot(word, CLOSING_WORD, MARK_SIZE);
            break;
        }
        int n = count_successors(entries, w);
        w = n > 0 ? pick_successor(entries, w, n) : pick_random_next(entries);
        const unsigned char* bytes = word_bytes(words, w);
        int length = word_length(words, w);
        put_transcript(out, bytes, length);
        if (words->is_stop[w]) {
            keep_last_word(&kept, bytes, length);
            fill_slot(word, bytes, length);
            break;
        }
        keep_word(&kept, bytes, length);
    }
    return closed;
}
