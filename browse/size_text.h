#pragma once

// The size of a file as people read it: decimal units, at most three significant digits.

#include <cstdint>
#include <string>

namespace browse {

// "0 B", "999 B", "1.2 kB" (1250), "10 kB" (9950), "1.0 MB" (999500): rounded half to even on
// the digits shown, a half that has non-zero digits below it rounding up. At most six characters.
std::string sizeText(uint32_t bytes);

} // namespace browse
