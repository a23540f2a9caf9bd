// Preloaded into the test programs under ThreadSanitizer. The sanitizer (gcc 12's) takes every
// clone() child for a fork, also one that shares its parent's memory until it runs another program
// (CLONE_VM | CLONE_VFORK), which is how Qt's QProcess starts the MUS script: the child's reset of
// the sanitizer's state then lands in the parent, which from then on misses its own locks (races
// reported on data a mutex guards) and refuses to start threads ("starting new threads after
// multi-threaded fork"). Here such a child is a plain fork(), which the sanitizer follows, with the
// pidfd it asks for opened on it; every other clone() goes on to the next one. Built without the
// sanitizer, so that the programs the tests start (python3 among them) load it too.

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) {
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);

    constexpr int kSharedUntilExec = CLONE_VM | CLONE_VFORK;
    if ((flags & kSharedUntilExec) == kSharedUntilExec && !(flags & CLONE_THREAD)) {
        const pid_t pid = fork();
        if (pid == 0) _exit(fn(arg));
        if (pid > 0 && (flags & CLONE_PIDFD))
            *parentTid = static_cast<pid_t>(syscall(SYS_pidfd_open, pid, 0));
        return pid;
    }
    using Clone = int (*)(int (*)(void *), void *, int, void *, pid_t *, void *, pid_t *);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
