#pragma once

// How long a test waits for something that comes as soon as the machine gets to it before calling
// it a failure: far beyond any slowness of a loaded machine, so only a fault reaches it.

#include <chrono>

namespace support {

inline constexpr std::chrono::seconds kPatience{120};
// The same in milliseconds, for interfaces that take an int.
inline constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());

} // namespace support
