// Signals that a library of this process sends to its own threads. Linux: the kernel
// marks a signal that one thread sends to another (tgkill) with SI_TKILL.
#pragma once

namespace os {

// From now on the handler installed for signal (one taking siginfo) runs only for a
// signal that a thread of this process sent to one of its threads (pthread_kill); one
// sent from outside (kill(1), sigqueue, another process) is dropped, which is what the
// default action of a signal such as SIGURG does. For a library that suspends its threads
// with a signal and faults on one it did not send. False when there is no such handler,
// or it is guarded already.
bool KeepSignalToOwnThreads(int signal);

} // namespace os
