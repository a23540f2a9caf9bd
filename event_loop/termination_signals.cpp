/*
 * Carries a signal out of its handler into the event loop. The handler writes the number as one
 * byte to a pipe, and a socket notifier on the read end calls the callback. The pipe is global
 * because a handler gets no object.
 */
#include "event_loop/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

namespace event_loop {
namespace {

// The handler may only write to a pipe; the loop reads the signal numbers from the other end.
int gPipe[2] = {-1, -1};

void handle(int signal) {
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &number, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::initializer_list<int> which,
                                       std::function<void(int)> onSignal)
    : _onSignal(std::move(onSignal)) {
    // A second object made while one lives stops here with no notifier, so its destructor leaves
    // the shared pipe alone.
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    _notifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char first = 0;
        if (::read(gPipe[0], &first, 1) != 1) return;
        // Empties the pipe: SIGINT then SIGTERM before the loop runs gives one call, with SIGINT.
        for (unsigned char more = 0; ::read(gPipe[0], &more, 1) == 1;) {}
        _onSignal(first);
    });

    struct sigaction action {};
    action.sa_handler = &handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : which) {
        Installed installed{signal, {}};
        sigaction(signal, nullptr, &installed.previous);
        if (installed.previous.sa_handler != SIG_DFL) continue;
        sigaction(signal, &action, nullptr);
        _installed.push_back(installed);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!_notifier) return;
    // Handlers go back first, so that none of ours writes to a closed pipe.
    for (const Installed &installed : _installed)
        sigaction(installed.signal, &installed.previous, nullptr);
    _notifier.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

} // namespace event_loop
