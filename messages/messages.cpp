// The one writer of the programs' message lines: the catalog's text with
// its arguments in place, in the form that fits where standard error goes
// (today's Shift-JIS in files and pipes, UTF-8 with the program's name and
// the system's reason at a UTF-8 terminal, UTF-16 in a Windows console),
// each message in one write.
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

#include "os/file_names.h"
#include "os/settings.h"
#include "os/std_streams.h"
#include "os/write_all.h"

namespace {


const char* program_name = "";
message_setting setting = SETTING_NONE;

struct arguments {
    const char* const* values;
    int count;
};

bool same_letters(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        if (x != *b)
            return false;
    }
    return *a == *b;
}

#if !defined(_WIN32)
bool names_utf8(const char* name)
{
    for (const char* p = name; *p != '\0'; p++) {
        if (same_letters(p, "utf-8") || same_letters(p, "utf8"))
            return true;
        // a name such as "ja_JP.UTF-8@euro" ends the code set before its end
        if ((p[0] == 'u' || p[0] == 'U') && (std::strncmp(p + 1, "tf-8", 4) == 0 || std::strncmp(p + 1, "TF-8", 4) == 0 ||
                                             std::strncmp(p + 1, "tf8", 3) == 0 || std::strncmp(p + 1, "TF8", 3) == 0))
            return true;
    }
    return false;
}

// The locale's character set, as the system has it; for a locale that is
// not installed, as its name says, which is what the terminal shows.
bool locale_is_utf8()
{
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        return names_utf8(nl_langinfo(CODESET));
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = setting_value(variable);
        if (value != nullptr)
            return names_utf8(value);
    }
    return false;
}
#endif

bool stderr_is_console()
{
#if defined(_WIN32)
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
    return false;
#endif
}

bool stderr_is_utf8_terminal()
{
#if defined(_WIN32)
    return false;
#else
    return isatty(STDERR_FD) == 1 && locale_is_utf8();
#endif
}

// Asked at the first message, once: a run that says nothing asks nothing.
message_form the_form()
{
    static const message_form form = message_form_for(setting, stderr_is_console(), stderr_is_utf8_terminal());
    return form;
}

// The system's reason, in the user's language where the C library has it.
const char* reason_of(int error)
{
#if defined(LC_MESSAGES)
    static const char* const language = std::setlocale(LC_MESSAGES, "");
    (void)language;
#endif
    return std::strerror(error);
}

// The bytes of a line: written to `out` when it is not null; their count.
std::size_t put(char* out, std::size_t at, const char* bytes, std::size_t count)
{
    if (out != nullptr)
        std::memcpy(out + at, bytes, count);
    return at + count;
}

std::size_t put_line(char* out, std::size_t at, message_form form, message_id id, arguments args, int error)
{
    const message_text& m = MESSAGE_TEXTS[id];
    const bool for_a_person = form != FORM_SJIS;
    if (for_a_person && m.kind != KIND_USAGE) {
        at = put(out, at, program_name, std::strlen(program_name));
        at = put(out, at, ": ", 2);
    }
    for (const char* t = for_a_person ? m.utf8 : m.sjis; *t != '\0'; t++) {
        int k = t[0] == '%' && t[1] >= '1' && t[1] <= '9' ? t[1] - '1' : -1;
        if (k < 0) {
            at = put(out, at, t, 1);
            continue;
        }
        const char* arg = k < args.count && args.values[k] != nullptr ? args.values[k] : "";
        at = put(out, at, arg, std::strlen(arg));
        t++;
    }
    if (for_a_person && error != 0) {
        const char* reason = reason_of(error);
        at = put(out, at, ": ", 2);
        at = put(out, at, reason, std::strlen(reason));
    }
    return put(out, at, "\n", 1);
}

struct line {
    message_id id;
    arguments args;
    int error;
};

#if defined(_WIN32)
// A person's forms take every argument in UTF-8: a name from the command
// line from its wide form, any other from the Shift-JIS of the programs.
char* utf8_of(const char* arg)
{
    const wchar_t* wide = file_names_detail::wide_of(arg);
    wchar_t* made = nullptr;
    if (wide == nullptr) {
        int n = MultiByteToWideChar(932, 0, arg, -1, nullptr, 0);
        made = n > 0 ? static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t))) : nullptr;
        if (made == nullptr || MultiByteToWideChar(932, 0, arg, -1, made, n) == 0) {
            std::free(made);
            return nullptr;
        }
        wide = made;
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    char* text = size > 0 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(size))) : nullptr;
    if (text != nullptr && WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, size, nullptr, nullptr) == 0)
        text[0] = '\0';
    std::free(made);
    return text;
}

// The line to the console as UTF-16; false when it cannot be had.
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

void write_out(message_form form, const char* bytes, std::size_t count)
{
#if defined(_WIN32)
    if (form == FORM_CONSOLE && write_console(bytes, static_cast<int>(count)))
        return;
#else
    (void)form;
#endif
    write_all(STDERR_FD, reinterpret_cast<const unsigned char*>(bytes), static_cast<int>(count));
}

// The lines in one write: built where their size is known, in a buffer of
// the stack when they fit, else of the heap; a line too long for any
// buffer leaves in parts.
void say_lines(std::initializer_list<line> lines)
{
    const int saved_errno = errno;
    const message_form form = the_form();
#if defined(_WIN32)
    constexpr int MOST_ARGS = 9;  // %1 to %9
    char* converted[2][MOST_ARGS] = {};
    line in_utf8[2];
    int n = 0;
    for (const line& l : lines) {
        in_utf8[n] = l;
        if (form != FORM_SJIS) {
            for (int k = 0; k < l.args.count && k < MOST_ARGS; k++)
                converted[n][k] = utf8_of(l.args.values[k]);
            in_utf8[n].args = {converted[n], l.args.count < MOST_ARGS ? l.args.count : MOST_ARGS};
        }
        n++;
    }
    const line* first = in_utf8;
    const line* last = in_utf8 + n;
#else
    const line* first = lines.begin();
    const line* last = lines.end();
#endif
    std::size_t total = 0;
    for (const line* l = first; l != last; l++)
        total = put_line(nullptr, total, form, l->id, l->args, l->error);
    char small[1024];
    char* bytes = total <= sizeof small ? small : static_cast<char*>(std::malloc(total));
    if (bytes != nullptr) {
        std::size_t at = 0;
        for (const line* l = first; l != last; l++)
            at = put_line(bytes, at, form, l->id, l->args, l->error);
        write_out(form, bytes, total);
        if (bytes != small)
            std::free(bytes);
    } else {
        for (const line* l = first; l != last; l++) {
            std::size_t size = put_line(nullptr, 0, form, l->id, l->args, l->error);
            char* one = static_cast<char*>(std::malloc(size));
            if (one != nullptr)
                write_out(form, one, put_line(one, 0, form, l->id, l->args, l->error));
            std::free(one);
        }
    }
#if defined(_WIN32)
    for (auto& args : converted) {
        for (char* a : args)
            std::free(a);
    }
#endif
    errno = saved_errno;
}

arguments arguments_of(std::initializer_list<const char*> args)
{
    return {args.begin(), static_cast<int>(args.size())};
}

}  // namespace

message_setting message_setting_of(const char* value)
{
    if (value == nullptr)
        return SETTING_NONE;
    for (const char* name : {"utf-8", "utf8"}) {
        if (same_letters(value, name))
            return SETTING_UTF8;
    }
    for (const char* name : {"sjis", "shift_jis", "cp932"}) {
        if (same_letters(value, name))
            return SETTING_SJIS;
    }
    return SETTING_UNKNOWN;
}

message_form message_form_for(message_setting chosen, bool console, bool utf8_terminal)
{
    if (chosen == SETTING_UTF8)
        return FORM_UTF8;
    if (chosen == SETTING_SJIS)
        return FORM_SJIS;
    return console ? FORM_CONSOLE : utf8_terminal ? FORM_UTF8 : FORM_SJIS;
}

void start_messages(const char* program)
{
    program_name = program;
    const char* value = setting_value("SUITE_MESSAGES");
    setting = message_setting_of(value);
    if (setting == SETTING_UNKNOWN)
        say(MSG_SETTING_IGNORED, {"SUITE_MESSAGES", value, "utf-8 sjis"});
}

void say(message_id id, std::initializer_list<const char*> args, int error)
{
    say_lines({{id, arguments_of(args), error}});
}

void fail(message_id id, std::initializer_list<const char*> args, int error)
{
    say(id, args, error);
    std::exit(1);
}

void say_refused_argument(const char* argument, message_id usage)
{
    say_with_usage(MSG_REFUSED_ARGUMENT, {argument, program_name}, usage);
}

void say_with_usage(message_id id, std::initializer_list<const char*> args, message_id usage)
{
    say_lines({{id, arguments_of(args), 0}, {usage, {nullptr, 0}, 0}});
}

decimal decimal_of(long long n)
{
    decimal d;
    std::snprintf(d.text, sizeof d.text, "%lld", n);
    return d;
}
