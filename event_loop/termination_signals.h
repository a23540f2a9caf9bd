#pragma once

// Termination signals turned into an event of the main loop, so a program ends through its normal
// path (windows closed, output stopped, terminal restored) instead of dying in the handler.

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace event_loop {

// A signal whose default disposition a handler replaced, and that disposition.
struct ReplacedDisposition {
    int signal;
    struct sigaction previous;
};

class TerminationSignals {
public:
    // Installs a handler for each signal of which that still has its default disposition: one
    // that was ignored when the program started (a background job) stays ignored, and so does one
    // somebody else handles. onSignal runs on the main loop with the signal's number, once for the
    // signals that arrived since it last ran. The previous dispositions come back when the object
    // goes. One object at a time; make it once a QCoreApplication exists, and before anything
    // that would put handlers of its own where it finds none (the sound library).
    TerminationSignals(std::initializer_list<int> which, std::function<void(int)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    std::function<void(int)> _onSignal;
    std::unique_ptr<QSocketNotifier> _notifier;
    std::vector<ReplacedDisposition> _replaced;
};

// For work that holds the main loop until it is done (an export, an encode), so that a signal
// could not reach it there: each signal of which that still has its default disposition first
// runs cleanup, then ends the process as the signal would have, with the signal's status. cleanup
// runs in the handler, so it may make only async-signal-safe calls. The previous dispositions come
// back when the object goes. One object at a time.
class CleanupOnTerminationSignals {
public:
    CleanupOnTerminationSignals(std::initializer_list<int> which, void (*cleanup)() noexcept);
    ~CleanupOnTerminationSignals();
    CleanupOnTerminationSignals(const CleanupOnTerminationSignals &) = delete;
    CleanupOnTerminationSignals &operator=(const CleanupOnTerminationSignals &) = delete;

private:
    std::vector<ReplacedDisposition> _replaced;
};

} // namespace event_loop
