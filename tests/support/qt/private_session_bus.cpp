/*
 * Forks a dbus-daemon, learns its address through a pipe on the daemon's standard output, and
 * terminates and reaps it on destruction.
 */
#include "tests/support/qt/private_session_bus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

PrivateSessionBus::PrivateSessionBus() {
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
               static_cast<char *>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers inherited from the test
        // program.
        _exit(127);
    }
    // With the parent's write end closed, a daemon that dies early yields end of file instead of a
    // read that blocks forever.
    close(out[1]);
    // The address is the daemon's first line; it listens from then on.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(out[0]);
    if (address_.empty()) {
        std::fprintf(stderr, "PrivateSessionBus: dbus-daemon did not start\n");
        std::abort();
    }
}

PrivateSessionBus::~PrivateSessionBus() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace support
