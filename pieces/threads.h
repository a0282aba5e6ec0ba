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

// The threads to work with: SUITE_THREADS when it is a whole number from 1
// up, never more than the processors allowed; else those processors. A value
// that is no such number gets one warning line, once a run.
inline int threads_allowed()
{
    static int threads = 0;  // a plain variable: a guarded local static would need the C++ runtime
    if (threads > 0)
        return threads;
    threads = processors_allowed();
    const char* wanted = setting_value("SUITE_THREADS");
    if (wanted == nullptr)
        return threads;
    long n = 0;
    for (const char* c = wanted; *c != '\0'; c++) {
        if (*c < '0' || *c > '9') {
            n = 0;
            break;
        }
        n = n < 100000 ? 10 * n + (*c - '0') : n;  // more than any machine's processors
    }
    if (n < 1) {
        warn_of_setting("SUITE_THREADS", wanted, "1 2 3 ...");
        return threads;
    }
    if (n < threads)
        threads = static_cast<int>(n);
    return threads;
}

#endif
