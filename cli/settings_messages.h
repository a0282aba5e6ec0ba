// The settings that main reads from the environment (os/settings.h) and
// hands on, and the warning of a value that one does not take, which names
// the values it takes: the run goes on as if it were not set.
#ifndef CLI_SETTINGS_MESSAGES_H
#define CLI_SETTINGS_MESSAGES_H

#include "messages/messages.h"
#include "os/locale_encoding.h"
#include "os/settings.h"
#include "pieces/threads.h"
#include "simd/cpu_features.h"

// SUITE_SIMD: the widest level that the ways may take, handed to them.
inline void take_simd_setting()
{
    const char* value = setting_value("SUITE_SIMD");
    simd_level level = SIMD_AVX512;
    if (!simd_level_named(value, &level))
        say(MSG_SETTING_IGNORED, {ours("SUITE_SIMD"), value, ours(SIMD_NAMES_TAKEN)});
    allow_simd_level(level);
}

// SUITE_THREADS: the threads that the pieces may take.
inline thread_setting take_thread_setting()
{
    const char* value = setting_value("SUITE_THREADS");
    thread_setting setting = threads_of_setting(value);
    if (!setting.valid)
        say(MSG_SETTING_IGNORED, {ours("SUITE_THREADS"), value, ours("1 2 3 ...")});
    return setting;
}

// SUITE_TEXT: the encoding of the user's text where no option names one;
// TEXT_BY_PLACE where it is not set (or not taken): by where the text goes.
inline text_encoding take_text_setting()
{
    const char* value = setting_value("SUITE_TEXT");
    const text_encoding named = text_encoding_named(value);
    if (named != TEXT_UNKNOWN)
        return named;
    say(MSG_SETTING_IGNORED, {ours("SUITE_TEXT"), value, ours("utf-8 sjis")});
    return TEXT_BY_PLACE;
}

#endif
