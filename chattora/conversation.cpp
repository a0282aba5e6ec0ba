// chattora: a program that talks to itself.
//
// Twenty times over (or as many as --turns says), it writes its latest
// utterance into the corpus file ("morph.txt", or the one --corpus names),
// reads the whole file back as its model, and says something new, starting
// from a word of what it said before. The random source is seeded the same
// way every run (or with --seed), so a run's transcript follows from the
// corpus file at its start and the options.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "chattora/chattora.h"
#include "chattora/morpheme_file.h"
#include "chattora/pair_table.h"
#include "chattora/random_choice.h"
#include "chattora/sentence_walk.h"
#include "chattora/start_word.h"
#include "chattora/transcript.h"
#include "cli/command_line.h"
#include "cli/command_messages.h"
#include "cli/settings_messages.h"
#include "convert/utf8_text.h"
#include "messages/messages.h"
#include "os/file_io.h"
#include "os/file_names.h"
#include "os/held_signals.h"
#include "os/locale_encoding.h"
#include "os/std_streams.h"

namespace {

constexpr int UTTERANCE_COUNT = 20;
constexpr int MAX_TEXT = TEXT_SIZE - 1;  // the bytes of an utterance, with room for its NUL
constexpr unsigned long long MOST_TURNS = 10000;
constexpr unsigned long long MOST_SEED = 4294967295;  // the random state's 32 bits
// 人工無能を人工人格に昇華させよう．
const unsigned char SEED_SENTENCE[] =
    "\x90\x6C\x8D\x48\x96\xB3\x94\x5C\x82\xF0\x90\x6C\x8D\x48\x90\x6C\x8A\x69"
    "\x82\xC9\x8F\xB8\x89\xD8\x82\xB3\x82\xB9\x82\xE6\x82\xA4\x81\x44";
const unsigned char PERSONA[] = "\x82\xDB\x82\xC9\x82\xCC\x81\x46";  // ぽにの：
const unsigned char FAREWELL[] = "\x82\xDB\x82\xC9\x82\xCC\x81\x46\x82\xCE\x82\xA2\x82\xCE\x81\x60\x82\xA2";  // ぽにの：ばいば～い
// What --help prints: plain ASCII, which every terminal and code page shows.
const char HELP[] =
    "Usage: chattora [--corpus FILE] [--turns N] [--seed N] [--first TEXT]\n"
    "                [--utf8 | --sjis] [--no-utf8-check]\n"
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
    "  --corpus FILE  the corpus file in place of morph.txt (not -)\n"
    "  --turns N    say N things, 1 to 10000, in place of 20\n"
    "  --seed N     seed the random numbers (not the corpus) with N, 0 to\n"
    "               4294967295: the same corpus and seed give the same transcript\n"
    "  --first TEXT  the first utterance, in place of the program's own sentence,\n"
    "               in the terminal's encoding; at most 511 bytes as Shift-JIS\n"
    "  --utf8       write the transcript in UTF-8 (morph.txt stays Shift-JIS)\n"
    "  --sjis       write the transcript in Shift-JIS; the later of the two wins.\n"
    "               Without them (or SUITE_TEXT=utf-8 or sjis), a terminal of a\n"
    "               UTF-8 locale gets UTF-8, files and pipes Shift-JIS\n"
    "  --no-utf8-check  take every line of the corpus as Shift-JIS: none is\n"
    "               refused as UTF-8\n"
    "  --help       print this help and exit (alone)\n"
    "  --version    print the version and exit (alone)\n"
    "An option's value goes after = or as the next argument; the last one given\n"
    "wins. Any other argument is refused: nothing is read or written. So is a\n"
    "corpus that holds a line of UTF-8, and a standard output or error that is\n"
    "the corpus.\n"
    "\n"
#if defined(_WIN32)
    "The transcript and morph.txt are Shift-JIS (code page 932) text: in cmd, run\n"
    "chcp 932 first to see them; --utf8 writes the transcript in UTF-8, which\n"
    "cmd shows after chcp 65001. The messages are readable in a console whatever\n"
    "its code page.\n"
#else
    "The transcript is UTF-8 at a UTF-8 terminal, Shift-JIS (code page 932) in\n"
    "files and pipes unless --utf8; morph.txt is always Shift-JIS:\n"
    "  iconv -f CP932 -t UTF-8 morph.txt\n"
    "Messages are UTF-8 at a UTF-8 terminal, Shift-JIS in files and pipes;\n"
    "SUITE_MESSAGES=utf-8 or sjis chooses anywhere.\n"
#endif
    "Exit status: 0 after the transcript, 1 after an error message.\n"
#if defined(_WIN32)
    "See README.txt, in the folder above the programs.\n";
#else
    "See chattora(1).\n";
#endif

// The options, by their rows.
enum option_id {
    OPTION_NO_UTF8_CHECK, OPTION_CORPUS, OPTION_TURNS, OPTION_SEED, OPTION_FIRST, OPTION_UTF8, OPTION_SJIS, OPTION_COUNT
};
const option_row OPTIONS[OPTION_COUNT] = {{"--no-utf8-check"}, {"--corpus", true}, {"--turns", true},
                                          {"--seed", true},    {"--first", true},  {"--utf8"},
                                          {"--sjis"}};

// What the options ask of a run, the Part's own where none is given.
struct run_settings {
    const char* corpus = MORPHEME_FILE;
    int turns = UTTERANCE_COUNT;
    std::uint32_t seed = RANDOM_SEED;
    unsigned char first[TEXT_SIZE] = {};  // the first utterance, NUL-terminated
    bool look_for_utf8 = true;
    text_encoding transcript = TEXT_BY_PLACE;  // what --utf8 or --sjis, the later, names
};

// Whether the transcript goes as UTF-8: as the option or SUITE_TEXT says,
// else where a person reads it, at a terminal of a UTF-8 locale. Files and
// pipes get the Shift-JIS bytes.
bool transcript_in_utf8(text_encoding asked)
{
    if (asked == TEXT_BY_PLACE)
        asked = take_text_setting();
    if (asked != TEXT_BY_PLACE)
        return asked == TEXT_UTF8;
#if defined(_WIN32)
    return false;  // a console shows the Shift-JIS of code page 932, not UTF-8 bytes
#else
    return is_terminal(STDOUT_FD) && locale_encoding_of_the_environment() == LOCALE_UTF8;
#endif
}

// The text of --first as Shift-JIS: converted from UTF-8 where the locale
// says it is UTF-8, or where the locale names neither and the text is
// UTF-8; taken as it is where the locale is Shift-JIS (or names neither and
// the text is no UTF-8); on Windows, from the wide command line. False
// after its refusal.
bool first_text_of(const char* given, unsigned char* first)
{
    const int length = static_cast<int>(std::strlen(given));
    const auto* bytes = reinterpret_cast<const unsigned char*>(given);
    const locale_encoding encoding = locale_encoding_of_the_environment();
    const bool as_it_is = encoding == LOCALE_SJIS || (encoding == LOCALE_OTHER && !is_utf8(bytes, length));
    const wchar_t* wide = wide_argument(given);  // Windows: the text as typed, in UTF-16, whatever the code page
    cp932_text t;
    if (wide != nullptr) {
        t = utf16_to_cp932(reinterpret_cast<const unsigned short*>(wide), static_cast<int>(std::wcslen(wide)), first,
                           MAX_TEXT);
    } else if (as_it_is) {
        t.length = length;
        t.too_long = length > MAX_TEXT;
        if (!t.too_long)
            std::memcpy(first, bytes, static_cast<std::size_t>(length));
    } else {
        t = utf8_to_cp932(bytes, length, first, MAX_TEXT);
    }
    if (t.unmade_at != 0) {
        say(MSG_FIRST_NO_FORM, {decimal_of(t.unmade_at)});
        return false;
    }
    if (t.too_long) {
        say(MSG_FIRST_TOO_LONG, {decimal_of(MAX_TEXT)});
        return false;
    }
    first[t.length] = 0;
    return true;
}

// The run's settings from the options; false after a refusal.
bool settings_of(const command_line& c, run_settings* s)
{
    s->look_for_utf8 = !c.options[OPTION_NO_UTF8_CHECK].given;
    const option_given& utf8 = c.options[OPTION_UTF8];
    const option_given& sjis = c.options[OPTION_SJIS];
    if (utf8.given || sjis.given)
        s->transcript = utf8.given && (!sjis.given || utf8.at > sjis.at) ? TEXT_UTF8 : TEXT_SJIS;
    if (c.options[OPTION_CORPUS].given) {
        s->corpus = c.options[OPTION_CORPUS].value;
        if (std::strcmp(s->corpus, "-") == 0) {  // a corpus is read and appended to many times: a file
            say_with_usage(MSG_CORPUS_NOT_STDIN, {}, MSG_USAGE_CHATTORA);
            return false;
        }
    }
    unsigned long long n = 0;
    if (c.options[OPTION_TURNS].given) {
        if (!option_number(c, OPTIONS, OPTION_TURNS, 1, MOST_TURNS, MSG_USAGE_CHATTORA, &n))
            return false;
        s->turns = static_cast<int>(n);
    }
    if (c.options[OPTION_SEED].given) {
        if (!option_number(c, OPTIONS, OPTION_SEED, 0, MOST_SEED, MSG_USAGE_CHATTORA, &n))
            return false;
        s->seed = static_cast<std::uint32_t>(n);
    }
    if (c.options[OPTION_FIRST].given)
        return first_text_of(c.options[OPTION_FIRST].value, s->first);
    std::memcpy(s->first, SEED_SENTENCE, sizeof SEED_SENTENCE);
    return true;
}

// The morphemes that the text gives the corpus.
int morpheme_count(const unsigned char* text)
{
    unsigned char lines[APPEND_MAX];
    const int length = closed_text_morphemes(text, lines);
    int count = 0;
    for (int k = 0; k < length; k++)
        count += lines[k] == '\n';
    return count;
}

// What went wrong with the corpus, said, and the end of the run.
[[noreturn]] void fail_on_corpus(const char* corpus, const corpus_report& r)
{
    switch (r.trouble) {
    case TROUBLE_NONE:
        break;
    case TROUBLE_APPEND:
        fail(MSG_FILE_APPEND_ERROR, {corpus}, r.error);
    case TROUBLE_READ:
        fail(MSG_FILE_READ_ERROR, {corpus}, r.error);
    case TROUBLE_MISSING:
        fail(MSG_FILE_MISSING, {corpus});
    case TROUBLE_LOCK:
        fail(MSG_FILE_LOCK_ERROR, {corpus});
    case TROUBLE_WRITE:
        fail(MSG_FILE_WRITE_ERROR, {corpus}, r.error);
    }
    std::exit(1);
}

// A load that did not go through ends the run, and so does a line of
// UTF-8 among the lines it read: text never converted to Shift-JIS, which
// the run would learn from as nonsense and add to.
void judge_load(const char* corpus, const load_report& r)
{
    if (r.corpus.trouble != TROUBLE_NONE)
        fail_on_corpus(corpus, r.corpus);
    if (r.utf8_line != 0)
        fail(MSG_UTF8_CORPUS_REFUSED, {corpus, decimal_of(r.utf8_line)});
}

// A transcript written into the corpus would be learned from, and its
// appends would be written over: standard output that is the corpus is
// refused before anything is written, and so is standard error, where not
// even that message may go.
void refuse_an_output_that_is_the_corpus(const char* corpus, const file_identity& file)
{
    if (same_file(identity_of(STDERR_FD), file))
        std::exit(1);
    if (same_file(identity_of(STDOUT_FD), file))
        fail(MSG_OUTPUT_IS_CORPUS, {corpus});
}

// The end of a line of the transcript; a broken output stops the run
// before it adds more to the corpus.
void finish_line(transcript* out)
{
    if (!end_transcript_line(out))
        fail(MSG_STDOUT_WRITE_ERROR, {}, out->error);
}

}  // namespace

int main(int argc, char** argv)
{
    int closed = prepare_std_streams();
    take_command_line(&argc, &argv);
    start_messages("chattora");
    start_held_signals();
    const command_line command = read_command_line(argc, argv, OPTIONS, OPTION_COUNT);
    int answered = answer_command_line(command, "chattora", HELP, MSG_USAGE_CHATTORA);
    if (answered >= 0)
        return answered;
    if (command.operand_count > 0) {  // a typo must not grow the corpus
        say_refused_argument(command.operands[0], MSG_USAGE_CHATTORA);
        return 1;
    }
    static run_settings settings;
    if (!settings_of(command, &settings))
        return 1;
    const char* corpus = settings.corpus;

    // A transcript that cannot be written must not grow the corpus, nor a
    // corpus that cannot be read, or that is spoiled.
    if (closed & STDOUT_CLOSED)
        fail(MSG_STDOUT_WRITE_ERROR, {}, EBADF);
    binary_stdout();  // the line ends written are the host's already
    static transcript out;
    out.utf8 = transcript_in_utf8(settings.transcript);
    static unsigned char text[TEXT_SIZE];
    static unsigned char start_word[WORD_SIZE];
    static pair_table table;
    const load_report before = check_pair_table(&table, corpus, settings.look_for_utf8);
    refuse_an_output_that_is_the_corpus(corpus, before.file);
    judge_load(corpus, before);
    // A first utterance that leaves the table empty would give the walk
    // nothing to start from: refused before the corpus grows.
    if (before.count == 0 && morpheme_count(settings.first) < 2)
        fail(MSG_FIRST_NOTHING_TO_WALK);

    seed_random(settings.seed);
    std::memcpy(text, settings.first, TEXT_SIZE);
    bool limit_told = false;  // every load past the limit uses the same first pairs: once is enough
    for (int pass = 0; pass < settings.turns; pass++) {
        corpus_report appended = append_morphemes(corpus, text, table.loaded.end);
        if (appended.trouble != TROUBLE_NONE)
            fail_on_corpus(corpus, appended);
        const load_report loaded = load_pair_table(&table, corpus, settings.look_for_utf8);
        judge_load(corpus, loaded);
        if (loaded.count == MAX_PAIRS && !limit_told) {
            say(MSG_PAIR_LIMIT, {decimal_of(MAX_PAIRS)});
            limit_told = true;
        }
        put_transcript(&out, PERSONA, sizeof PERSONA - 1);
        choose_start_word(start_word, text);
        std::memset(text, 0, TEXT_SIZE);
        if (generate_sentence(start_word, &table, text, &out))
            say(MSG_ENDLESS_WALK);
        finish_line(&out);
    }
    put_transcript(&out, FAREWELL, sizeof FAREWELL - 1);
    finish_line(&out);
    if (out.replaced > 0)
        say(MSG_OUTPUT_REPLACED, {decimal_of(out.replaced), decimal_of(out.first_line), decimal_of(out.first_column)});
    if (close(STDOUT_FD) != 0)
        fail(MSG_STDOUT_WRITE_ERROR, {}, errno);
    return 0;
}
