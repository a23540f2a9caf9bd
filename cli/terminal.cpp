/*
 * Queries terminals and, through RawTerminal, switches standard input to unbuffered, unechoed keys
 * until the destructor puts the saved settings back.
 */
#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

int terminalWidth(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

RawTerminal::RawTerminal() {
    if (!isTerminal(STDIN_FILENO)) return;
    if (::tcgetattr(STDIN_FILENO, &_saved) != 0) return;
    termios settings = _saved;
    // ISIG is left as it was, which is what lets Ctrl-C raise its signal.
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    _active = ::tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0;
}

RawTerminal::~RawTerminal() {
    if (_active) ::tcsetattr(STDIN_FILENO, TCSANOW, &_saved);
}

} // namespace cli
