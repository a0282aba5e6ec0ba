// The settings that the programs take from the environment (SUITE_SIMD,
// SUITE_THREADS, SUITE_MESSAGES): each is read the same way, once, by main
// (SUITE_MESSAGES by start_messages, which main calls first). An empty
// value is the same as none; a value that the setting does not take gets
// one warning line from main, which names the values it takes, and the run
// goes on as if it were not set.
#ifndef OS_SETTINGS_H
#define OS_SETTINGS_H

#include <cstdlib>

// The setting's value, or nullptr when it is unset or empty.
inline const char* setting_value(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

#endif
