// How many threads a program may work with: the processors that it may run
// on (so that taskset limits it), or fewer as SUITE_THREADS, which main
// reads, says.
#ifndef PIECES_THREADS_H
#define PIECES_THREADS_H

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif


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

// The threads that a value of SUITE_THREADS asks for: a whole number from
// 1 up, never more than the processors allowed, which then takes them
// whatever a stretch's size (`asked`); none (nullptr): those processors, as
// many as a stretch pays for. `valid` is false for any other value, which
// counts as none.
struct thread_setting {
    int threads = 1;
    bool asked = false;
    bool valid = true;
};

inline thread_setting threads_of_setting(const char* value)
{
    const int processors = processors_allowed();
    thread_setting setting;
    setting.threads = processors;
    if (value == nullptr)
        return setting;
    long n = 0;
    for (const char* c = value; *c != '\0'; c++) {
        if (*c < '0' || *c > '9') {
            n = 0;
            break;
        }
        n = n < 100000 ? 10 * n + (*c - '0') : n;  // more than any machine's processors
    }
    if (n < 1) {
        setting.valid = false;
        return setting;
    }
    setting.threads = n < processors ? static_cast<int>(n) : processors;
    setting.asked = true;
    return setting;
}

#endif
