#pragma once

// The terminal the tool may be talking to.

#include <termios.h>

namespace cli {

bool isTerminal(int fd);
// Columns of the terminal on fd; 80 when unknown.
int terminalWidth(int fd);

// While it lives, standard input (when it is a terminal) delivers each key at once and does not
// echo it; the terminal's settings come back when it goes. Ctrl-C still raises SIGINT.
class RawTerminal {
public:
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;

    bool active() const { return _active; }

private:
    bool _active = false;
    termios _saved{};
};

} // namespace cli
