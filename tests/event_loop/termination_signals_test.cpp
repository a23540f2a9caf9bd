/*
 * Checks that a handler object takes over a signal left at its default, passes it to a callback
 * through the Qt event loop and restores the default when destroyed, while a signal already
 * ignored stays ignored.
 */
#include "event_loop/termination_signals.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <vector>

namespace {

// With a null new action sigaction only reports the current one, so asking changes nothing.
void (*dispositionOf(int signal))(int) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminationSignals, ReachTheLoopOnceAndLeaveIgnoredSignalsAlone) {
    int argc = 1;
    char name[] = "event_loop_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::signal(SIGUSR1, SIG_IGN);
    std::signal(SIGUSR2, SIG_DFL);
    std::vector<int> seen;
    {
        event_loop::TerminationSignals handlers({SIGUSR1, SIGUSR2},
                                                [&seen](int signal) { seen.push_back(signal); });
        EXPECT_EQ(dispositionOf(SIGUSR1), SIG_IGN);
        EXPECT_NE(dispositionOf(SIGUSR2), SIG_DFL);
        // Two before the loop runs: one call, for the first.
        std::raise(SIGUSR2);
        std::raise(SIGUSR2);
        QElapsedTimer waited;
        waited.start();
        // Waits of at most 100 ms let the deadline be checked even when no event comes.
        while (seen.empty() && waited.elapsed() < support::kPatienceMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        // Gives a second call the chance to show itself.
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, std::vector<int>{SIGUSR2});
    }
    EXPECT_EQ(dispositionOf(SIGUSR2), SIG_DFL);
    EXPECT_EQ(dispositionOf(SIGUSR1), SIG_IGN);
    std::signal(SIGUSR1, SIG_DFL);
}

} // namespace
