// The signals that stop a program at a user's word (Ctrl-C, SIGTERM,
// SIGHUP; on Windows Ctrl-C, Ctrl-Break and the closing of the console),
// held off while a program writes bytes of a file that must not be left
// torn: taken from the start of such a write to its end, and then acted on
// as usual, so that the program ends by the signal itself once the file is
// whole again.
//
// A program may also name what it must undo when such a signal ends it
// outside a write (a line that it left open in a file, between two writes
// of it): that is done first, and then the signal ends the program as it
// would have.
//
// Threads: a signal comes to a thread that does not hold it, and ends the
// whole process there, whatever another thread writes. So a program whose
// threads write holds the signals in every thread for as long as they run
// (hold_signals before they start, which they inherit), and looks between
// its writes whether one came (signal_waiting).
#ifndef OS_HELD_SIGNALS_H
#define OS_HELD_SIGNALS_H

#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace held_signals_detail {

inline void (*undo_on_signal)(void*) = nullptr;  // what a signal must undo first; none when nullptr
inline void* undo_what = nullptr;

#if defined(_WIN32)

inline CRITICAL_SECTION guard;
inline int writing = 0;     // the holds taken, over all threads
inline bool came = false;   // an event came: no new hold starts, the process ends
inline bool started = false;

// The console's handler runs on a thread of its own: it waits for the
// writes under way, undoes what must be undone, and ends the process as the
// event would have.
inline BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    EnterCriticalSection(&guard);
    came = true;
    while (writing > 0) {
        LeaveCriticalSection(&guard);
        Sleep(1);
        EnterCriticalSection(&guard);
    }
    if (undo_on_signal != nullptr)
        undo_on_signal(undo_what);
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

#else

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

inline sigset_t signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : SIGNALS)
        sigaddset(&set, s);
    return set;
}

inline bool ignored(int s)
{
    struct sigaction now;
    return sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// Undoes what must be undone (async-signal-safe calls only), then ends the
// program by the signal, as it would have ended without the handler.
inline void on_signal(int s)
{
    if (undo_on_signal != nullptr)
        undo_on_signal(undo_what);
    signal(s, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, s);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(s);
    _exit(128 + s);
}

#endif

}  // namespace held_signals_detail

// Makes the signals holdable: on Windows the console's events go to a
// handler of the program's own. Called once, by main, before any hold.
inline void start_held_signals()
{
#if defined(_WIN32)
    using namespace held_signals_detail;
    if (started)
        return;
    InitializeCriticalSection(&guard);
    started = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
#endif
}

// What a signal that ends the program outside a hold must undo first:
// undo(what), which only makes async-signal-safe calls; nullptr for
// nothing. A signal that the program was started with ignored stays so.
inline void undo_on_signal(void (*undo)(void*), void* what)
{
    using namespace held_signals_detail;
#if defined(_WIN32)
    if (started)
        EnterCriticalSection(&guard);
    held_signals_detail::undo_on_signal = undo;
    undo_what = what;
    if (started)
        LeaveCriticalSection(&guard);
#else
    sigset_t set = signal_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &set, &before);
    held_signals_detail::undo_on_signal = undo;
    undo_what = what;
    for (int s : SIGNALS) {
        if (ignored(s))
            continue;
        struct sigaction act = {};
        act.sa_handler = undo != nullptr ? on_signal : SIG_DFL;
        sigemptyset(&act.sa_mask);
        // No SA_RESTART: the handler never returns, so a wait that the
        // signal cuts short is never seen; but where the handler's call is
        // put off to the end of the call that waits (as ThreadSanitizer
        // does), a restarted wait would put it off for ever.
        act.sa_flags = 0;
        sigaction(s, &act, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
}

// A hold, and what the thread held before it.
struct signal_hold {
#if defined(_WIN32)
    bool taken = false;
#else
    sigset_t before{};
#endif
};

// From here to release_signals no such signal stops this thread. On
// Windows, a hold asked for after an event came never starts: the thread
// waits for the handler to end the process.
inline signal_hold hold_signals()
{
    signal_hold hold;
#if defined(_WIN32)
    using namespace held_signals_detail;
    if (!started)
        return hold;
    EnterCriticalSection(&guard);
    if (came) {
        LeaveCriticalSection(&guard);
        Sleep(INFINITE);
    }
    writing++;
    hold.taken = true;
    LeaveCriticalSection(&guard);
#else
    sigset_t set = held_signals_detail::signal_set();
    pthread_sigmask(SIG_BLOCK, &set, &hold.before);
#endif
    return hold;
}

// The end of a hold: a signal that came meanwhile acts now (and, held no
// more, ends the program).
inline void release_signals(const signal_hold& hold)
{
#if defined(_WIN32)
    using namespace held_signals_detail;
    if (!hold.taken)
        return;
    EnterCriticalSection(&guard);
    writing--;
    LeaveCriticalSection(&guard);
#else
    pthread_sigmask(SIG_SETMASK, &hold.before, nullptr);
#endif
}

// Whether such a signal has come while held, for threads that hold the
// signals for as long as they run and stop between their writes when one
// came. One that the program was started with ignored does not count.
inline bool signal_waiting()
{
#if defined(_WIN32)
    using namespace held_signals_detail;
    if (!started)
        return false;
    EnterCriticalSection(&guard);
    bool now = came;
    LeaveCriticalSection(&guard);
    return now;
#else
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    for (int s : held_signals_detail::SIGNALS) {
        if (sigismember(&pending, s) == 1 && !held_signals_detail::ignored(s))
            return true;
    }
    return false;
#endif
}

#endif
