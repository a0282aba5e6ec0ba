// chattora: a program that talks to itself.
//
// Twenty times over, it writes its latest utterance into the corpus file
// "morph.txt", reads the whole file back as its model, and says something
// new, starting from a word of what it said before. The random source is
// seeded the same way every run, so a run's transcript follows from the
// corpus file at its start.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chattora/chattora.h"
#include "chattora/morpheme_file.h"
#include "chattora/pair_table.h"
#include "chattora/random_choice.h"
#include "chattora/sentence_walk.h"
#include "chattora/start_word.h"
#include "cli/command_line.h"
#include "messages/messages.h"
#include "os/held_signals.h"
#include "os/std_streams.h"

namespace {

constexpr int UTTERANCE_COUNT = 20;
// 人工無能を人工人格に昇華させよう．
const unsigned char SEED_SENTENCE[] =
    "\x90\x6C\x8D\x48\x96\xB3\x94\x5C\x82\xF0\x90\x6C\x8D\x48\x90\x6C\x8A\x69"
    "\x82\xC9\x8F\xB8\x89\xD8\x82\xB3\x82\xB9\x82\xE6\x82\xA4\x81\x44";
const char PERSONA[] = "\x82\xDB\x82\xC9\x82\xCC\x81\x46";  // ぽにの：
const char FAREWELL[] = "\x82\xDB\x82\xC9\x82\xCC\x81\x46\x82\xCE\x82\xA2\x82\xCE\x81\x60\x82\xA2\n";  // ぽにの：ばいば～い
// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: chattora\n"
    "A program that talks to itself. Twenty times over it appends what it said\n"
    "last to the corpus file morph.txt in the working directory (creating it),\n"
    "reads the whole file back as its model and says something new, starting from\n"
    "a word of what it said before; then it says goodbye. It writes these 21 lines\n"
    "to standard output. The same morph.txt always gives the same transcript.\n"
#if defined(_WIN32)
    "Seed a corpus from your own text with morphcut.\n"
#else
    "Seed a corpus from your own text with morphcut(1).\n"
#endif
    "\n"
    "  --help       print this help and exit (as the only argument)\n"
    "  --version    print the version and exit\n"
    "Any other argument is refused: nothing is read or written.\n"
    "\n"
#if defined(_WIN32)
    "The transcript and morph.txt are Shift-JIS (code page 932) text: in cmd, run\n"
    "chcp 932 first to see them. The messages are readable in a console whatever\n"
    "its code page.\n"
#else
    "The transcript and morph.txt are Shift-JIS (code page 932) text. On a UTF-8\n"
    "terminal:  chattora | iconv -f CP932 -t UTF-8\n"
    "Messages are UTF-8 there, Shift-JIS in files and pipes; SUITE_MESSAGES=utf-8\n"
    "or sjis chooses anywhere.\n"
#endif
    "Exit status: 0 after the 21 lines, 1 after an error message.\n"
#if defined(_WIN32)
    "See README.txt beside the programs.\n";
#else
    "See chattora(1).\n";
#endif

// Each line goes out as soon as it is complete, so a broken output stops the
// run before it adds more to the corpus.
void finish_line()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
}

// The argument that a command line of more than the program's name is
// refused for: the first that is not --help or --version, which only come
// alone.
const char* refused_argument(int argc, char** argv)
{
    for (int k = 1; k < argc; k++) {
        if (std::strcmp(argv[k], "--help") != 0 && std::strcmp(argv[k], "--version") != 0)
            return argv[k];
    }
    return argv[1];
}

}  // namespace

int main(int argc, char** argv)
{
    int closed = prepare_std_streams();
    start_messages("chattora");
    start_held_signals();
    int answered = answer_help_or_version(argc, argv, "chattora", HELP);
    if (answered >= 0)
        return answered;
    if (argc != 1) {  // a typo must not grow the corpus
        say_refused_argument(refused_argument(argc, argv), MSG_USAGE_CHATTORA);
        return 1;
    }

    // A transcript that cannot be written must not grow the corpus, nor a
    // corpus that cannot be read.
    if (closed & STDOUT_CLOSED)
        fail(MSG_STDOUT_WRITE_ERROR, {}, EBADF);
    static unsigned char text[TEXT_SIZE];
    static unsigned char start_word[WORD_SIZE];
    static pair_table table;
    check_pair_table(&table);

    seed_random(RANDOM_SEED);
    std::memcpy(text, SEED_SENTENCE, sizeof SEED_SENTENCE);
    for (int pass = 0; pass < UTTERANCE_COUNT; pass++) {
        append_morphemes(text, table.loaded.end);
        load_pair_table(&table);
        std::fputs(PERSONA, stdout);
        choose_start_word(start_word, text);
        std::memset(text, 0, TEXT_SIZE);
        generate_sentence(start_word, &table, text);
        finish_line();
    }
    std::fputs(FAREWELL, stdout);
    finish_line();
    if (std::fclose(stdout) != 0)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    return 0;
}
