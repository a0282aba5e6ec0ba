// The one writer of the programs' message lines: the catalog's text with
// its arguments in place, in the form that fits where standard error goes
// (see messages.h), each message in one write.
#include "messages/messages.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>
#endif

#include "convert/cp932.h"
#include "os/file_io.h"
#include "os/file_names.h"
#include "os/locale_encoding.h"
#include "os/settings.h"
#include "os/std_streams.h"
#include "os/write_all.h"

namespace {

// The forms that a message takes: its encoding, its language, and what it
// has for a person (the program's name first, the system's reason after;
// the user's text set apart).
enum message_encoding { ENCODING_SJIS, ENCODING_UTF8, ENCODING_ASCII };

struct message_form {
    message_encoding encoding = ENCODING_SJIS;
    bool english = false;
    bool names_program = false;  // the program's name first, the system's reason after
    bool sets_apart = false;     // the user's text in 「」, or in quotes in English
    bool console = false;        // written to a Windows console, as UTF-16
};

enum message_setting { SETTING_NONE, SETTING_UTF8, SETTING_SJIS, SETTING_ENGLISH, SETTING_UNKNOWN };

// Where standard error goes, as far as the form depends on it.
struct message_place {
    bool console = false;   // a Windows console
    bool terminal = false;  // a terminal elsewhere
    bool bounded = false;   // a pipe, a FIFO, a socket or a terminal: a line leaves in one write only up to LINE_BOUND
    bool japanese = false;  // the locale's language
    locale_encoding encoding = LOCALE_OTHER;
};

// What one write to a pipe keeps whole, whoever else writes to it.
constexpr std::size_t LINE_BOUND = 4096;

const char* program_name = "";
message_setting setting = SETTING_NONE;

bool is_plain_locale(const char* name)
{
    return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 || std::strncmp(name, "C.", 2) == 0;
}

// The language of the messages, as gettext takes it: LANGUAGE first, its
// first entry, unless the locale is C; then LC_ALL, LC_MESSAGES, LANG. On
// Windows with none of them set, the user's language.
bool japanese_of_the_environment()
{
    const char* locale = first_set({"LC_ALL", "LC_MESSAGES", "LANG"});
    const char* language = setting_value("LANGUAGE");
    if (language != nullptr && (locale == nullptr || !is_plain_locale(locale)))
        return std::strncmp(language, "ja", 2) == 0;
    if (locale != nullptr)
        return std::strncmp(locale, "ja", 2) == 0;
#if defined(_WIN32)
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
#else
    return false;
#endif
}

message_place place_of_stderr()
{
    message_place p;
#if defined(_WIN32)
    DWORD mode = 0;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    p.console = GetConsoleMode(err, &mode) != 0;
    p.bounded = GetFileType(err) == FILE_TYPE_PIPE;
#else
    p.terminal = isatty(STDERR_FD) == 1;
    p.bounded = p.terminal || kind_of(STDERR_FD) == KIND_PIPE;
#endif
    p.japanese = japanese_of_the_environment();
    p.encoding = locale_encoding_of_the_environment();
    return p;
}

message_setting message_setting_of(const char* value)
{
    // the encodings spelt as SUITE_TEXT spells them
    switch (text_encoding_named(value)) {
    case TEXT_BY_PLACE:
        return SETTING_NONE;
    case TEXT_UTF8:
        return SETTING_UTF8;
    case TEXT_SJIS:
        return SETTING_SJIS;
    case TEXT_UNKNOWN:
        break;
    }
    for (const char* name : {"en", "english"}) {
        if (same_letters(value, name))
            return SETTING_ENGLISH;
    }
    return SETTING_UNKNOWN;
}

// The form: SUITE_MESSAGES when it names one; at a terminal or a console,
// a person's, in the locale's language and encoding; elsewhere Shift-JIS.
message_form message_form_for(message_setting chosen, const message_place& place)
{
    message_form f;
    const bool person = place.console || place.terminal;
    const bool utf8 = place.console || (place.terminal && place.encoding == LOCALE_UTF8);
    if (chosen == SETTING_SJIS)
        return f;
    if (chosen == SETTING_UTF8 || chosen == SETTING_ENGLISH) {
        f.english = chosen == SETTING_ENGLISH;
        f.encoding = chosen == SETTING_UTF8 || utf8 ? ENCODING_UTF8 : ENCODING_ASCII;
    } else if (!person) {
        return f;
    } else if (place.japanese && !utf8 && place.encoding == LOCALE_SJIS) {
        f.sets_apart = true;  // today's Shift-JIS, made safe to show
        return f;
    } else {
        f.english = !place.japanese || (!utf8 && place.encoding != LOCALE_SJIS);
        f.encoding = utf8 ? ENCODING_UTF8 : ENCODING_ASCII;
    }
    f.names_program = true;
    f.sets_apart = true;
    f.console = place.console && f.encoding == ENCODING_UTF8;
    return f;
}

// Asked at the first message, once: a run that says nothing asks nothing.
const message_place& the_place()
{
    static const message_place place = place_of_stderr();
    return place;
}

const message_form& the_form()
{
    static const message_form form = message_form_for(setting, the_place());
    return form;
}

// The system's reason, in the user's language where the C library has it;
// in English, the C library's own.
const char* reason_of(int error, bool english)
{
#if defined(LC_MESSAGES)
    static const char* const language = english ? nullptr : std::setlocale(LC_MESSAGES, "");
    (void)language;
#else
    (void)english;
#endif
    return std::strerror(error);
}

// Bytes of a line, counted, and written when there is room for them.
struct sink {
    char* out = nullptr;  // nullptr: count only
    std::size_t at = 0;
};

void put(sink* s, const char* bytes, std::size_t count)
{
    if (s->out != nullptr)
        std::memcpy(s->out + s->at, bytes, count);
    s->at += count;
}

void put_byte(sink* s, unsigned char b)
{
    char c = static_cast<char>(b);
    put(s, &c, 1);
}

void put_escaped(sink* s, unsigned char b)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", b);
    put(s, text, 4);
}

// The length of the valid UTF-8 sequence at bytes[0, ...); 0 for none.
int utf8_sequence(const unsigned char* bytes, unsigned* point)
{
    const unsigned char b = bytes[0];
    int more = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
    if (b < 0x80) {
        *point = b;
        return 1;
    }
    if (more < 0)
        return 0;
    unsigned char lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    unsigned p = b & (0x3Fu >> more);
    for (int k = 1; k <= more; k++) {
        if (bytes[k] < lo || bytes[k] > hi)
            return 0;
        p = p << 6 | (bytes[k] & 0x3Fu);
        lo = 0x80;
        hi = 0xBF;
    }
    *point = p;
    return more + 1;
}

bool is_valid_utf8(const unsigned char* bytes)
{
    unsigned point = 0;
    for (int n; *bytes != 0; bytes += n) {
        n = utf8_sequence(bytes, &point);
        if (n == 0)
            return false;
    }
    return true;
}

bool is_control(unsigned point)
{
    return point < 0x20 || (point >= 0x7F && point < 0xA0);
}

// Whether every character is one of code page 932, as the programs read it.
bool is_valid_sjis(const unsigned char* bytes)
{
    while (*bytes != 0) {
        unsigned char b = *bytes;
        if (b < 0x80 || point_of_byte(b) != 0) {
            bytes++;
        } else if (bytes[1] != 0 && point_of_pair(b, bytes[1]) != 0) {
            bytes += 2;
        } else {
            return false;
        }
    }
    return true;
}

// A user's text in the Shift-JIS form: UTF-8 (the locale's) converted, a
// character without a form as 〓; Shift-JIS as it is; any other byte, and
// every control character, as \xNN.
void put_in_sjis(sink* s, const unsigned char* text)
{
    const bool utf8 = is_valid_utf8(text);
    const bool sjis = !utf8 && is_valid_sjis(text);
    unsigned point = 0;
    for (const unsigned char* p = text; *p != 0;) {
        int n = utf8 ? utf8_sequence(p, &point) : 1;
        if (utf8 && point >= 0x80 && !is_control(point)) {
            unsigned code = cp932_code_of(point);
            code = code == 0 ? SJIS_NO_FORM : code;
            if (code > 0xFF)
                put_byte(s, static_cast<unsigned char>(code >> 8));
            put_byte(s, static_cast<unsigned char>(code & 0xFF));
        } else if (sjis && *p >= 0x80 && point_of_byte(*p) == 0) {
            put(s, reinterpret_cast<const char*>(p), 2);  // a pair
            n = 2;
        } else {
            for (int k = 0; k < n; k++) {
                bool plain = p[k] >= 0x20 && p[k] < 0x7F;
                if (plain || (sjis && p[k] >= 0x80))
                    put_byte(s, p[k]);
                else
                    put_escaped(s, p[k]);
            }
        }
        p += n;
    }
}

// A user's text in UTF-8: as it is, but its control characters and the
// bytes that are no UTF-8 as \xNN; in ASCII, every byte but printable
// ASCII as \xNN.
void put_in_utf8(sink* s, const unsigned char* text, bool ascii)
{
    unsigned point = 0;
    for (const unsigned char* p = text; *p != 0;) {
        int n = ascii ? 1 : utf8_sequence(p, &point);
        if (ascii)
            point = *p;
        if (n > 0 && !is_control(point) && (!ascii || point < 0x80)) {
            put(s, reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
            p += n;
            continue;
        }
        for (int k = 0; k < (n > 0 ? n : 1); k++)
            put_escaped(s, p[k]);
        p += n > 0 ? n : 1;
    }
}

#if defined(_WIN32)
// A person's forms take a name from the command line from its wide form,
// as UTF-8.
char* utf8_of(const char* arg)
{
    const wchar_t* wide = file_names_detail::wide_of(arg);
    if (wide == nullptr)
        return nullptr;
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    char* text = size > 0 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(size))) : nullptr;
    if (text != nullptr && WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, size, nullptr, nullptr) == 0)
        text[0] = '\0';
    return text;
}
#endif

// A user's text in the form, as it goes into the line (not yet set apart).
void put_users_text(sink* s, const message_form& form, const char* text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (form.encoding == ENCODING_SJIS) {
        put_in_sjis(s, bytes);
        return;
    }
#if defined(_WIN32)
    char* utf8 = utf8_of(text);
    if (utf8 != nullptr) {
        put_in_utf8(s, reinterpret_cast<const unsigned char*>(utf8), form.encoding == ENCODING_ASCII);
        std::free(utf8);
        return;
    }
#endif
    put_in_utf8(s, bytes, form.encoding == ENCODING_ASCII);
}

// The bytes of the character or \xNN that starts at bytes[0, count), in
// the form's encoding, so that a shortened text is cut between two.
std::size_t unit_at(const char* bytes, std::size_t count, message_encoding encoding)
{
    const unsigned char b = static_cast<unsigned char>(bytes[0]);
    std::size_t n = 1;
    if (b == '\\' && count >= 4 && bytes[1] == 'x')
        n = 4;
    else if (encoding == ENCODING_SJIS && b >= 0x80 && point_of_byte(b) == 0)
        n = 2;
    else if (encoding == ENCODING_UTF8 && b >= 0xC0)
        n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    return n < count ? n : count;
}

// The mark of a shortened text: "…", or "..." in ASCII.
const char* shortening_mark(message_encoding encoding)
{
    return encoding == ENCODING_SJIS ? "\x81\x63" : encoding == ENCODING_UTF8 ? "\xE2\x80\xA6" : "...";
}

// A user's text made for the line: its bytes in the form, and the part of
// them that the line leaves out of their middle when it is shortened.
struct made_text {
    char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t keep_head = 0;  // with the tail, what is kept of a shortened one
    std::size_t keep_tail = 0;
    bool shortened = false;
};

// Keeps at most `room` bytes of the text, head and tail on the boundaries
// of its characters, the mark between them.
void shorten(made_text* t, std::size_t room, message_encoding encoding)
{
    const std::size_t mark = std::strlen(shortening_mark(encoding));
    const std::size_t keep = room > mark ? room - mark : 0;
    std::size_t head = 0;
    while (head < t->length) {
        std::size_t n = unit_at(t->bytes + head, t->length - head, encoding);
        if (head + n > keep / 2)
            break;
        head += n;
    }
    // the tail: units from the end, found by walking from the head on
    std::size_t tail_from = t->length;
    for (std::size_t at = head; at < t->length;) {
        std::size_t n = unit_at(t->bytes + at, t->length - at, encoding);
        if (t->length - at <= keep - head) {
            tail_from = at;
            break;
        }
        at += n;
    }
    t->keep_head = head;
    t->keep_tail = t->length - tail_from;
    t->shortened = true;
}

struct arguments {
    const message_arg* values;
    int count;
};

constexpr int MOST_ARGS = 9;  // %1 to %9

struct line {
    message_id id;
    arguments args;
    int error;
};

// Whether the text sets the argument apart itself: a quote right before
// its place, in the text's encoding.
bool set_apart_by_the_text(const char* text, const char* place, message_encoding encoding)
{
    static const char* const utf8_quotes[] = {"\xE3\x80\x8C", "\"", "\xE2\x80\x9C"};  // 「 " “
    static const char* const sjis_quotes[] = {"\x81\x75", "\"", "\x81\x67"};
    for (const char* q : encoding == ENCODING_SJIS ? sjis_quotes : utf8_quotes) {
        std::size_t n = std::strlen(q);
        if (static_cast<std::size_t>(place - text) >= n && std::memcmp(place - n, q, n) == 0)
            return true;
    }
    return false;
}

// In a Windows console, a lock that cannot be had is said as what it is
// there most often: another program holds the file.
message_id console_id(message_id id)
{
    return id == MSG_FILE_LOCK_ERROR ? MSG_FILE_HELD : id == MSG_STDOUT_LOCK_ERROR ? MSG_STDOUT_HELD : id;
}

// The line: the catalog's text in the form's language and encoding, its
// arguments in place (the user's as made), the program's name first and
// the system's reason after where the form has them, and the line end.
void put_line(sink* s, const message_form& form, const line& l, const made_text* made)
{
    const message_text& m = MESSAGE_TEXTS[form.console ? console_id(l.id) : l.id];
    const char* text = form.english ? m.english : form.encoding == ENCODING_SJIS ? m.sjis : m.utf8;
    if (form.names_program && m.kind != KIND_USAGE) {
        put(s, program_name, std::strlen(program_name));
        put(s, ": ", 2);
    }
    for (const char* t = text; *t != '\0'; t++) {
        int k = t[0] == '%' && t[1] >= '1' && t[1] <= '9' ? t[1] - '1' : -1;
        if (k < 0) {
            put(s, t, 1);
            continue;
        }
        t++;
        if (k >= l.args.count || l.args.values[k].text == nullptr)
            continue;
        if (!l.args.values[k].users) {
            put(s, l.args.values[k].text, std::strlen(l.args.values[k].text));
            continue;
        }
        const bool apart = form.sets_apart && !set_apart_by_the_text(text, t - 1, form.encoding);
        const char* open = form.english ? "\"" : form.encoding == ENCODING_SJIS ? "\x81\x75" : "\xE3\x80\x8C";
        const char* close = form.english ? "\"" : form.encoding == ENCODING_SJIS ? "\x81\x76" : "\xE3\x80\x8D";
        if (apart)
            put(s, open, std::strlen(open));
        const made_text& a = made[k];
        if (!a.shortened) {
            put(s, a.bytes, a.length);
        } else {
            put(s, a.bytes, a.keep_head);
            put(s, shortening_mark(form.encoding), std::strlen(shortening_mark(form.encoding)));
            put(s, a.bytes + a.length - a.keep_tail, a.keep_tail);
        }
        if (apart)
            put(s, close, std::strlen(close));
    }
    if (form.names_program && l.error != 0) {
        const char* reason = reason_of(l.error, form.english);
        put(s, ": ", 2);
        if (form.encoding == ENCODING_ASCII)
            put_in_utf8(s, reinterpret_cast<const unsigned char*>(reason), true);
        else
            put(s, reason, std::strlen(reason));
    }
    put(s, "\n", 1);
}

// Each user's argument of the line made in the form; where the line is too
// long for one write to a pipe or a terminal, its longest ones shortened
// until it fits. False when there is no memory for them.
bool make_arguments(const message_form& form, const line& l, made_text* made)
{
    for (int k = 0; k < l.args.count && k < MOST_ARGS; k++) {
        if (!l.args.values[k].users || l.args.values[k].text == nullptr)
            continue;
        sink count;
        put_users_text(&count, form, l.args.values[k].text);
        made[k].bytes = static_cast<char*>(std::malloc(count.at + 1));
        if (made[k].bytes == nullptr)
            return false;
        sink s;
        s.out = made[k].bytes;
        put_users_text(&s, form, l.args.values[k].text);
        made[k].length = s.at;
    }
    if (!the_place().bounded)
        return true;  // a file takes the whole name
    for (;;) {
        sink whole;
        put_line(&whole, form, l, made);
        if (whole.at <= LINE_BOUND)
            return true;
        int longest = -1;
        for (int k = 0; k < l.args.count && k < MOST_ARGS; k++) {
            std::size_t kept = made[k].shortened ? made[k].keep_head + made[k].keep_tail : made[k].length;
            std::size_t best = longest < 0 ? 0 : made[longest].shortened ? made[longest].keep_head + made[longest].keep_tail
                                                                         : made[longest].length;
            if (made[k].bytes != nullptr && kept > best)
                longest = k;
        }
        if (longest < 0)
            return true;  // nothing left to shorten
        made_text& a = made[longest];
        std::size_t shown = a.shortened ? a.keep_head + a.keep_tail + std::strlen(shortening_mark(form.encoding)) : a.length;
        std::size_t over = whole.at - LINE_BOUND;
        std::size_t room = shown > over ? shown - over : 0;
        shorten(&a, room, form.encoding);
        if (a.keep_head + a.keep_tail == 0)
            continue;
    }
}

#if defined(_WIN32)
// The lines to the console as UTF-16; false when they cannot be had.
bool write_console(const char* bytes, int count)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0);
    wchar_t* wide = n > 0 ? static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t))) : nullptr;
    if (wide == nullptr)
        return false;
    MultiByteToWideChar(CP_UTF8, 0, bytes, count, wide, n);
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD done = 0;
    for (DWORD written = 0; done < static_cast<DWORD>(n); done += written) {
        if (!WriteConsoleW(console, wide + done, static_cast<DWORD>(n) - done, &written, nullptr) || written == 0)
            break;
    }
    std::free(wide);
    return true;
}
#endif

void write_out(const message_form& form, const char* bytes, std::size_t count)
{
#if defined(_WIN32)
    if (form.console && write_console(bytes, static_cast<int>(count)))
        return;
#else
    (void)form;
#endif
    write_all(STDERR_FD, reinterpret_cast<const unsigned char*>(bytes), static_cast<int>(count));
}

// The lines in one write: built where their size is known.
void say_lines(std::initializer_list<line> lines)
{
    const int saved_errno = errno;
    const message_form& form = the_form();
    made_text made[2][MOST_ARGS];
    bool have = lines.size() <= 2;
    std::size_t total = 0;
    int n = 0;
    for (const line& l : lines) {
        if (n < 2)
            have = have && make_arguments(form, l, made[n]);
        sink count;
        if (have)
            put_line(&count, form, l, made[n]);
        total += count.at;
        n++;
    }
    char* bytes = have ? static_cast<char*>(std::malloc(total)) : nullptr;
    if (bytes != nullptr) {
        sink s;
        s.out = bytes;
        n = 0;
        for (const line& l : lines)
            put_line(&s, form, l, made[n++]);
        write_out(form, bytes, total);
        std::free(bytes);
    }
    for (auto& args : made) {
        for (made_text& a : args)
            std::free(a.bytes);
    }
    errno = saved_errno;
}

arguments arguments_of(std::initializer_list<message_arg> args)
{
    return {args.begin(), static_cast<int>(args.size())};
}

}  // namespace

void start_messages(const char* program)
{
    program_name = program;
    const char* value = setting_value("SUITE_MESSAGES");
    setting = message_setting_of(value);
    if (setting == SETTING_UNKNOWN)
        say(MSG_SETTING_IGNORED, {ours("SUITE_MESSAGES"), value, ours("utf-8 sjis en")});
}

void say(message_id id, std::initializer_list<message_arg> args, int error)
{
    say_lines({{id, arguments_of(args), error}});
}

void fail(message_id id, std::initializer_list<message_arg> args, int error)
{
    say(id, args, error);
    std::exit(1);
}

void say_refused_argument(const char* argument, message_id usage)
{
    say_with_usage(MSG_REFUSED_ARGUMENT, {argument, ours(program_name)}, usage);
}

void say_with_usage(message_id id, std::initializer_list<message_arg> args, message_id usage)
{
    say_lines({{id, arguments_of(args), 0}, {usage, {nullptr, 0}, 0}});
}

decimal decimal_of(long long n)
{
    decimal d;
    std::snprintf(d.text, sizeof d.text, "%lld", n);
    return d;
}
