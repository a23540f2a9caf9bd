#pragma once

// A session bus of the test's own: a dbus-daemon started for it, which ends with it (or with the
// test program, should that die first).

#include <string>
#include <sys/types.h>

namespace support {

class PrivateSessionBus {
public:
    // Starts the daemon and waits until it tells its address; aborts when it cannot start.
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    const std::string &address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace support
