// Preloaded into a program a test starts: the program's first write into a temporary file beside
// an output (a name that begins with "." and holds ".part-") first writes one byte to the
// descriptor SKALD_HOLD_READY_FD names, then waits for ever, so that the test can end the program
// while that file is being written. Signals still arrive. Every other write goes on as it would.
// Built without the sanitizers, so that it loads into any of the programs.

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

bool isTemporaryFile(int fd) {
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), name, sizeof name - 1);
    if (length <= 0) return false;
    name[length] = 0;
    const char *base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    return base[0] == '.' && std::strstr(base, ".part-");
}

} // namespace

extern "C" ssize_t write(int fd, const void *buffer, size_t count) {
    using Write = ssize_t (*)(int, const void *, size_t);
    static const auto next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static const char *ready = std::getenv("SKALD_HOLD_READY_FD");
    if (ready && isTemporaryFile(fd)) {
        const char byte = 1;
        next(std::atoi(ready), &byte, 1);
        for (;;) ::pause();
    }
    return next(fd, buffer, count);
}
