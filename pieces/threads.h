// How many threads a program may work with: the processors that it may run
// on (so that taskset limits it), or fewer as SUITE_THREADS says.
#ifndef PIECES_THREADS_H
#define PIECES_THREADS_H

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

#include "messages/messages.h"
#include "os/settings.h"

// The processors of this process's affinity mask; 1 when it cannot be told.
inline int processors_allowed()
{
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1)
            count++;
        return count;
    }
#elif defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

namespace threads_detail {

struct thread_setting {
    int threads;
    bool asked;  // SUITE_THREADS named them
};

inline thread_setting thread_setting_of_the_environment()
{
    const int processors = processors_allowed();
    const char* wanted = setting_value("SUITE_THREADS");
    if (wanted == nullptr)
        return {processors, false};
    long n = 0;
    for (const char* c = wanted; *c != '\0'; c++) {
        if (*c < '0' || *c > '9') {
            n = 0;
            break;
        }
        n = n < 100000 ? 10 * n + (*c - '0') : n;  // more than any machine's processors
    }
    if (n < 1) {
        say(MSG_SETTING_IGNORED, {ours("SUITE_THREADS"), wanted, ours("1 2 3 ...")});
        return {processors, false};
    }
    return {n < processors ? static_cast<int>(n) : processors, true};
}

// Asked once, whichever thread asks first.
inline thread_setting the_thread_setting()
{
    static const thread_setting setting = thread_setting_of_the_environment();
    return setting;
}

}  // namespace threads_detail

// The threads to work with: SUITE_THREADS when it is a whole number from 1
// up, never more than the processors allowed; else those processors. A value
// that is no such number gets one warning line, once a run.
inline int threads_allowed()
{
    return threads_detail::the_thread_setting().threads;
}

// Whether SUITE_THREADS asks for the threads: then a stretch gets them
// whatever its size, where otherwise it gets those that its size pays for.
inline bool threads_asked_for()
{
    return threads_detail::the_thread_setting().asked;
}

#endif
