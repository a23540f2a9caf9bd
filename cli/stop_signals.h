#pragma once

// SIGINT, SIGTERM, SIGHUP and SIGPIPE (the reader of the output has gone) turned into an event of
// the main loop, so play ends through the same path as the q key: output stopped, terminal
// restored, normal exit.

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <functional>
#include <memory>

namespace cli {

class StopSignals {
public:
    // Installs the handlers; onStop runs on the main loop with the signal's number. The
    // previous handlers come back when the object goes. One object at a time.
    explicit StopSignals(std::function<void(int)> onStop);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    static void handle(int signal);

    std::function<void(int)> _onStop;
    std::unique_ptr<QSocketNotifier> _notifier;
    static constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    std::array<struct sigaction, kSignals.size()> _previous{};
};

} // namespace cli
