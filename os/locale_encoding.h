// The encoding of the user's locale: the one that the terminal shows and
// that the command line's arguments come in.
#ifndef OS_LOCALE_ENCODING_H
#define OS_LOCALE_ENCODING_H

#include <clocale>
#include <cstring>
#include <initializer_list>

#if !defined(_WIN32)
#include <langinfo.h>
#endif

#include "os/settings.h"

enum locale_encoding { LOCALE_UTF8, LOCALE_SJIS, LOCALE_OTHER };

// Whether the text names the code set, anywhere in it ("ja_JP.UTF-8@euro").
inline bool names_code_set(const char* name, std::initializer_list<const char*> sets)
{
    for (const char* p = name; *p != '\0'; p++) {
        for (const char* set : sets) {
            std::size_t n = std::strlen(set);
            bool same = true;
            for (std::size_t k = 0; k < n && same; k++) {
                char x = p[k] >= 'A' && p[k] <= 'Z' ? static_cast<char>(p[k] - 'A' + 'a') : p[k];
                same = x == set[k];
            }
            if (same)
                return true;
        }
    }
    return false;
}

inline locale_encoding encoding_named(const char* name)
{
    if (names_code_set(name, {"utf-8", "utf8"}))
        return LOCALE_UTF8;
    if (names_code_set(name, {"sjis", "shift_jis", "shift-jis", "cp932", "pck"}))
        return LOCALE_SJIS;
    return LOCALE_OTHER;
}

// The first of the variables that is set, as the C library takes them.
inline const char* first_set(std::initializer_list<const char*> variables)
{
    for (const char* variable : variables) {
        const char* value = setting_value(variable);
        if (value != nullptr)
            return value;
    }
    return nullptr;
}

// The locale's encoding, as the system has it; for a locale that is not
// installed, as its name says, which is what the terminal shows.
inline locale_encoding locale_encoding_of_the_environment()
{
#if !defined(_WIN32)
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        return encoding_named(nl_langinfo(CODESET));
#endif
    const char* name = first_set({"LC_ALL", "LC_CTYPE", "LANG"});
    return name != nullptr ? encoding_named(name) : LOCALE_OTHER;
}

// Whether a setting's value is `name` (lower case), in any case.
inline bool same_letters(const char* value, const char* name)
{
    for (; *value != '\0' && *name != '\0'; value++, name++) {
        const char x = *value >= 'A' && *value <= 'Z' ? static_cast<char>(*value - 'A' + 'a') : *value;
        if (x != *name)
            return false;
    }
    return *value == *name;
}

// The encoding of the user's text that a setting or an option names.
enum text_encoding { TEXT_BY_PLACE, TEXT_UTF8, TEXT_SJIS, TEXT_UNKNOWN };

// SUITE_TEXT's value, spelt as SUITE_MESSAGES takes it, in any case;
// TEXT_BY_PLACE for none.
inline text_encoding text_encoding_named(const char* value)
{
    if (value == nullptr)
        return TEXT_BY_PLACE;
    for (const char* name : {"utf-8", "utf8"}) {
        if (same_letters(value, name))
            return TEXT_UTF8;
    }
    for (const char* name : {"sjis", "shift_jis", "cp932"}) {
        if (same_letters(value, name))
            return TEXT_SJIS;
    }
    return TEXT_UNKNOWN;
}

#endif
