#include "event_loop/termination_signals.h"

#include <atomic>
#include <csignal>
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

std::atomic<void (*)() noexcept> gCleanup{nullptr};

// Installed with SA_RESETHAND: the disposition is the default again, so the signal raised here
// ends the process as soon as the handler returns and unblocks it.
void cleanUpAndEnd(int signal) {
    if (auto cleanup = gCleanup.load()) cleanup();
    ::raise(signal);
}

// Puts action in place of each signal's disposition that is still the default: one ignored when
// the program started (a background job) stays ignored, and one somebody else handles stays his.
std::vector<ReplacedDisposition> replaceDefaults(std::initializer_list<int> which,
                                                 const struct sigaction &action) {
    std::vector<ReplacedDisposition> replaced;
    for (const int signal : which) {
        ReplacedDisposition disposition{signal, {}};
        sigaction(signal, nullptr, &disposition.previous);
        if (disposition.previous.sa_handler != SIG_DFL) continue;
        sigaction(signal, &action, nullptr);
        replaced.push_back(disposition);
    }
    return replaced;
}

void restore(const std::vector<ReplacedDisposition> &replaced) {
    for (const ReplacedDisposition &disposition : replaced)
        sigaction(disposition.signal, &disposition.previous, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(std::initializer_list<int> which,
                                       std::function<void(int)> onSignal)
    : _onSignal(std::move(onSignal)) {
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    _notifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char first = 0;
        if (::read(gPipe[0], &first, 1) != 1) return;
        for (unsigned char more = 0; ::read(gPipe[0], &more, 1) == 1;) {}
        _onSignal(first);
    });

    struct sigaction action {};
    action.sa_handler = &handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    _replaced = replaceDefaults(which, action);
}

TerminationSignals::~TerminationSignals() {
    if (!_notifier) return;
    restore(_replaced);
    _notifier.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

CleanupOnTerminationSignals::CleanupOnTerminationSignals(std::initializer_list<int> which,
                                                         void (*cleanup)() noexcept) {
    gCleanup.store(cleanup);
    struct sigaction action {};
    action.sa_handler = &cleanUpAndEnd;
    sigemptyset(&action.sa_mask);
    // Every one of the signals waits while the cleanup runs.
    for (const int signal : which) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESETHAND;
    _replaced = replaceDefaults(which, action);
}

CleanupOnTerminationSignals::~CleanupOnTerminationSignals() {
    restore(_replaced);
    gCleanup.store(nullptr);
}

} // namespace event_loop
