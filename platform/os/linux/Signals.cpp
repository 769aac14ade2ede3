/*
 * Puts a filter in front of an installed signal handler: the old action is kept by signal number,
 * and the filter passes on only what qualifies.
 */
#include "platform/os/linux/Signals.h"

#include <signal.h>
#include <unistd.h>

namespace os {

namespace {

struct sigaction Guarded[NSIG];

// pthread_kill sends with SI_TKILL and the sender's process id.
void PassOwnOnly(int signal, siginfo_t* info, void* context)
{
    if (info->si_code == SI_TKILL && info->si_pid == getpid())
        Guarded[signal].sa_sigaction(signal, info, context);
}

} // namespace

bool KeepSignalToOwnThreads(int signal)
{
    struct sigaction current {};
    // Guarding twice would save PassOwnOnly as its own target, to call itself endlessly.
    if (signal <= 0 || signal >= NSIG || sigaction(signal, nullptr, &current) != 0 ||
        (current.sa_flags & SA_SIGINFO) == 0 || current.sa_handler == SIG_DFL ||
        current.sa_handler == SIG_IGN || current.sa_sigaction == PassOwnOnly)
        return false;
    // Saved first: a signal may arrive as soon as the guard is in.
    Guarded[signal] = current;
    struct sigaction guard = current;
    guard.sa_sigaction = PassOwnOnly;
    return sigaction(signal, &guard, nullptr) == 0;
}

} // namespace os
