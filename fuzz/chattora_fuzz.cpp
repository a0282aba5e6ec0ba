// Random corpus files and random utterances through the real append, load,
// start-word and walk code: every buffer must stay terminated and within
// its size, and every walk must end.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chattora/morpheme_file.h"
#include "chattora/pair_table.h"
#include "chattora/random_choice.h"
#include "chattora/sentence_walk.h"
#include "chattora/start_word.h"
#include "chattora/transcript.h"
#include "fuzz/fuzz_bytes.h"

namespace {

char work_dir[] = "/tmp/chattora-fuzz-XXXXXX";
bool in_work_dir = false;

void remove_work_dir()
{
    std::remove(MORPHEME_FILE);
    rmdir(work_dir);
}

// Every process that runs inputs works on "morph.txt" in a directory of its
// own, made when it runs its first input and removed when it ends. A process
// that only starts others (-jobs) never enters one, so the logs it writes
// stay where it was started.
void enter_work_dir()
{
    if (mkdtemp(work_dir) == nullptr || chdir(work_dir) != 0)
        std::abort();
    std::atexit(remove_work_dir);
    in_work_dir = true;
}

bool terminated(const unsigned char* buf, int size)
{
    return bounded_length(buf, size) < size;
}

}  // namespace


// The input: a seed (4 bytes), the utterance's length (2 bytes), the
// utterance, and the corpus file's content.
// Corpus directories must be given to this target as absolute paths: it
// runs its inputs in a directory of its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!in_work_dir)
        enter_work_dir();
    if (size < 6)
        return 0;
    std::uint32_t seed = take_number(&data, &size, 4);
    std::size_t length = take_number(&data, &size, 2) % TEXT_SIZE;
    if (length > size)
        length = size;

    static unsigned char text[TEXT_SIZE];
    std::memset(text, 0, TEXT_SIZE);
    std::memcpy(text, data, length);
    std::FILE* corpus = std::fopen(MORPHEME_FILE, "wb");
    if (corpus == nullptr)
        std::abort();
    std::fwrite(data + length, 1, size - length, corpus);
    std::fclose(corpus);

    static pair_table table;
    static unsigned char word[WORD_SIZE];
    static transcript out;
    static const int nowhere = open("/dev/null", O_WRONLY);  // the transcript would flood the log
    if (nowhere < 0)
        std::abort();
    out.fd = nowhere;
    seed_random(seed);
    append_morphemes(MORPHEME_FILE, text);
    int count = load_pair_table(&table, MORPHEME_FILE, true).count;
    if (count != table.entries.count || count < 0 || count > MAX_PAIRS)
        std::abort();
    const word_store* words = &table.words;
    for (int w = 0; w < words->count; w++) {
        if (word_length(words, w) > MAX_WORD || std::memchr(word_bytes(words, w), 0, static_cast<std::size_t>(word_length(words, w))))
            std::abort();
    }
    choose_start_word(word, text);
    int start_length = bounded_length(word, WORD_SIZE);
    if (start_length < 4 || start_length > MAX_START_WORD)
        std::abort();
    std::memset(text, 0, TEXT_SIZE);
    generate_sentence(word, &table, text, &out);  // a walk that never ends trips the time limit
    if (!end_transcript_line(&out))
        std::abort();
    int kept = bounded_length(text, TEXT_SIZE);
    int last = bounded_length(word, WORD_SIZE);
    if (kept == TEXT_SIZE || !terminated(word, WORD_SIZE) || !is_full_stop(word, last))
        std::abort();
    // the utterance is stored with its last word, or at least that word's mark
    bool whole = kept >= last && std::memcmp(text + kept - last, word, static_cast<std::size_t>(last)) == 0;
    if (!whole && (kept < 2 || std::memcmp(text + kept - 2, word, 2) != 0))
        std::abort();
    return 0;
}
