// What the programs say to a person: each message of the catalog by its
// name and its arguments, in the form that fits where standard error goes.
//
//   - A terminal whose locale is UTF-8: the text in UTF-8, the program's
//     name first ("runsift: "; a usage line names it itself), and where a
//     system call failed, the system's reason, in the user's language.
//   - A Windows console: the same, written as UTF-16, which the console
//     shows whatever its code page.
//   - Anywhere else (a file, a pipe, a terminal of another code page): the
//     Shift-JIS bytes of the text alone, which scripts and logs rely on.
//
// SUITE_MESSAGES chooses the form anywhere: utf-8 (utf8) or sjis
// (shift_jis, cp932), in any case. Each message is one line in one write,
// whatever its arguments hold, so that the lines of runs that share
// standard error never tear. A program writes the output of what it read
// before a message first, so that the message sits after it.
#ifndef MESSAGES_MESSAGES_H
#define MESSAGES_MESSAGES_H

#include <initializer_list>

#include "messages/catalog.h"

// The program's own name, whatever it was started as. Reads
// SUITE_MESSAGES, and warns of a value that it does not take.
void start_messages(const char* program);

// The message with its arguments in place of %1, %2...; `error` is the
// errno of the system call that failed, 0 for none.
void say(message_id id, std::initializer_list<const char*> args = {}, int error = 0);

// The same, and the end of the program, with status 1.
[[noreturn]] void fail(message_id id, std::initializer_list<const char*> args = {}, int error = 0);

// An argument that is no option of the program, named, and the program's
// usage line after it, in one write.
void say_refused_argument(const char* argument, message_id usage);

// A message, and the program's usage line after it, in one write.
void say_with_usage(message_id id, std::initializer_list<const char*> args, message_id usage);

// A number as an argument.
struct decimal {
    char text[24];
};
decimal decimal_of(long long n);

// Where a message goes decides its form: the setting when it names one,
// else a person's form at a terminal of UTF-8 or a Windows console, else
// Shift-JIS.
enum message_form { FORM_SJIS, FORM_UTF8, FORM_CONSOLE };
enum message_setting { SETTING_NONE, SETTING_UTF8, SETTING_SJIS, SETTING_UNKNOWN };

message_setting message_setting_of(const char* value);
message_form message_form_for(message_setting setting, bool console, bool utf8_terminal);

#endif
