#include "cli/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {
// The handler may only write to a pipe; the loop reads the signal number from the other end.
int gPipe[2] = {-1, -1};
} // namespace

void StopSignals::handle(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = ::write(gPipe[1], &number, 1);
}

StopSignals::StopSignals(std::function<void(int)> onStop) : _onStop(std::move(onStop)) {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    _notifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char number = 0;
        if (::read(gPipe[0], &number, 1) == 1) _onStop(number);
    });
    struct sigaction action {};
    action.sa_handler = &StopSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A signal the starting shell chose to ignore (a background job) stays ignored.
    for (size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &_previous[i]);
        if (_previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
}

StopSignals::~StopSignals() {
    if (gPipe[0] < 0) return;
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &_previous[i], nullptr);
    _notifier.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

} // namespace cli
