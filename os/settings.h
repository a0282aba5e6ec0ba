// The settings that the programs take from the environment (SUITE_SIMD,
// SUITE_THREADS): each is read the same way. An empty value is the same as
// none; a value that the setting does not take gets one warning line, which
// names the values it takes, and the run goes on as if it were not set.
#ifndef OS_SETTINGS_H
#define OS_SETTINGS_H

#include <cstdlib>

#include "messages/message_line.h"

// The setting's value, or nullptr when it is unset or empty.
inline const char* setting_value(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// 警告　NAMEの値「VALUE」は使えないので無視します（使える値：ACCEPTED）
inline void warn_of_setting(const char* name, const char* value, const char* accepted)
{
    put_message_parts({"\x8C\x78\x8D\x90\x81\x40", name, "\x82\xCC\x92\x6C\x81\x75", value,
                       "\x81\x76\x82\xCD\x8E\x67\x82\xA6\x82\xC8\x82\xA2\x82\xCC\x82\xC5\x96\xB3\x8E\x8B\x82\xB5\x82\xDC"
                       "\x82\xB7\x81\x69\x8E\x67\x82\xA6\x82\xE9\x92\x6C\x81\x46",
                       accepted, "\x81\x6A\n"});
}

#endif
