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
    struct Installed {
        int signal;
        struct sigaction previous;
    };

    std::function<void(int)> _onSignal;
    std::unique_ptr<QSocketNotifier> _notifier;
    std::vector<Installed> _installed;
};

} // namespace event_loop
