// Random corpus files and random utterances through the real append, load,
// start-word and walk code: every buffer must stay terminated and within
// its size, and every walk must end.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chattora.h"
#include "fuzz_bytes.h"

namespace {

char work_dir[] = "/tmp/chattora-fuzz-XXXXXX";

void remove_work_dir()
{
    std::remove(MORPHEME_FILE);
    rmdir(work_dir);
}

bool terminated(const unsigned char* buf, int size)
{
    return bounded_length(buf, size) < size;
}

}  // namespace

// Every run works on "morph.txt" in a directory of its own, so corpus
// directories must be given to this target as absolute paths.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (mkdtemp(work_dir) == nullptr || chdir(work_dir) != 0)
        std::abort();
    std::atexit(remove_work_dir);
    return 0;
}

// The input: a seed (4 bytes), the utterance's length (2 bytes), the
// utterance, and the corpus file's content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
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

    static word_pair table[MAX_PAIRS];
    static unsigned char word[WORD_SIZE];
    seed_random(seed);
    append_morphemes(text);
    int count = load_pair_table(table);
    for (int e = 0; e < count; e++) {
        if (!terminated(table[e].prev, WORD_SIZE) || !terminated(table[e].next, WORD_SIZE))
            std::abort();
    }
    choose_start_word(word, text);
    int start_length = bounded_length(word, WORD_SIZE);
    if (start_length < 4 || start_length > MAX_START_WORD)
        std::abort();
    std::memset(text, 0, TEXT_SIZE);
    generate_sentence(word, table, count, text);  // a walk that never ends trips the time limit
    if (!terminated(text, TEXT_SIZE) || !terminated(word, WORD_SIZE) || !is_full_stop(word))
        std::abort();
    return 0;
}
