// What the programs say to a person: each message of the catalog by its
// name and its arguments, in the form that fits where standard error goes.
//
//   - A file or a pipe: the Shift-JIS bytes of the Japanese text alone,
//     which scripts and logs rely on.
//   - A terminal: the text in the language of the locale (Japanese for a
//     Japanese one, English for any other, C and an unset LANG among them),
//     the program's name first ("runsift: "; a usage line names it itself)
//     and, where a system call failed, the system's reason after it: in
//     UTF-8 where the locale's encoding is UTF-8, in ASCII (English) where
//     it is another; a Japanese locale in Shift-JIS keeps the Shift-JIS form.
//   - A Windows console: the same as a UTF-8 terminal, written as UTF-16,
//     which the console shows whatever its code page.
//
// SUITE_MESSAGES chooses the form anywhere: utf-8 (utf8), sjis (shift_jis,
// cp932) or en (english), in any case.
//
// An argument that is the user's text (a file name, an argument, a
// setting's value) is made readable and harmless in every form: converted
// to the form's encoding, its control characters and the bytes that are no
// text there shown as \xNN, set apart in 「」 (or quotes, in English) at a
// terminal; a line too long for one write to a pipe or a terminal (4096
// bytes) has its longest such argument shortened in its middle, marked with
// "…". Each message is one line in one write, so that the lines of runs
// that share standard error never tear. A program writes the output of
// what it read before a message first, so that the message sits after it.
#ifndef MESSAGES_MESSAGES_H
#define MESSAGES_MESSAGES_H

#include <initializer_list>

#include "messages/catalog.h"

// A number as an argument.
struct decimal {
    char text[24];
};
decimal decimal_of(long long n);

// One argument of a message: a user's text, or (a number, a name that the
// program knows) the programs' own, which goes as it is.
struct message_arg {
    const char* text;
    bool users = true;

    message_arg(const char* t) : text(t) {}
    message_arg(const decimal& d) : text(d.text), users(false) {}
};

// The programs' own text as an argument.
inline message_arg ours(const char* text)
{
    message_arg a(text);
    a.users = false;
    return a;
}

// The program's own name, whatever it was started as. Reads
// SUITE_MESSAGES, and warns of a value that it does not take.
void start_messages(const char* program);

// The message with its arguments in place of %1, %2...; `error` is the
// errno of the system call that failed, 0 for none.
void say(message_id id, std::initializer_list<message_arg> args = {}, int error = 0);

// The same, and the end of the program, with status 1.
[[noreturn]] void fail(message_id id, std::initializer_list<message_arg> args = {}, int error = 0);

// An argument that is no option of the program, named, and the program's
// usage line after it, in one write.
void say_refused_argument(const char* argument, message_id usage);

// A message, and the program's usage line after it, in one write.
void say_with_usage(message_id id, std::initializer_list<message_arg> args, message_id usage);

#endif
