// The audio callback allocates nothing, takes no lock and makes no system call, in steady state
// and at every transition: next entry, jump to the loop index, epilogue, end of play, pause and
// resume, a gain change, a second voice at another rate. The program counts every allocation,
// mutex lock and file call of the process made while the callback runs on this thread (a
// thread-local flag is set around it). Built only without the sanitizers, which replace the same
// functions.

#include "playback/audio_log.h"
#include "playback/notifications.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

// The definitions of malloc, pthread_mutex_lock, read and the rest below take the place of the
// library's for the whole process; each counts through note and then passes the call on. The
// allocation functions go straight to these glibc names, not through dlsym, because looking a
// symbol up may itself allocate and would come back into the same function.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *pointer, size_t size);
extern "C" void __libc_free(void *pointer);

namespace {

thread_local bool tInCallback = false;
// Atomic because the replaced functions run on any thread; constant-initialised, so calls made
// before main find them ready. Frees count with the allocations, and read, write, open and the
// stdio calls share one counter.
std::atomic<long> gAllocations{0}, gLocks{0}, gFileCalls{0};

void note(std::atomic<long> &counter) {
    if (tInCallback) counter.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of a function, looked up before anything is counted.
template <typename F> F next(const char *name) {
    // A cast from void * to a function pointer is only conditionally supported in C++, so the bits
    // are copied; that needs both to have one size.
    static_assert(sizeof(F) == sizeof(void *));
    // RTLD_NEXT skips the definition in this program; a plain lookup would find the wrapper, which
    // would then call itself without end.
    void *found = dlsym(RTLD_NEXT, name);
    if (!found) std::abort();
    F function;
    std::memcpy(&function, &found, sizeof function);
    return function;
}

struct Originals {
    int (*mutexLock)(pthread_mutex_t *) = next<int (*)(pthread_mutex_t *)>("pthread_mutex_lock");
    int (*mutexTryLock)(pthread_mutex_t *) =
        next<int (*)(pthread_mutex_t *)>("pthread_mutex_trylock");
    int (*rdlock)(pthread_rwlock_t *) = next<int (*)(pthread_rwlock_t *)>("pthread_rwlock_rdlock");
    int (*wrlock)(pthread_rwlock_t *) = next<int (*)(pthread_rwlock_t *)>("pthread_rwlock_wrlock");
    int (*semWait)(sem_t *) = next<int (*)(sem_t *)>("sem_wait");
    ssize_t (*read)(int, void *, size_t) = next<ssize_t (*)(int, void *, size_t)>("read");
    ssize_t (*write)(int, const void *,
                     size_t) = next<ssize_t (*)(int, const void *, size_t)>("write");
    int (*open)(const char *, int, ...) = next<int (*)(const char *, int, ...)>("open");
    int (*openat)(int, const char *, int,
                  ...) = next<int (*)(int, const char *, int, ...)>("openat");
    FILE *(*fopen)(const char *,
                   const char *) = next<FILE *(*)(const char *, const char *)>("fopen");
    size_t (*fread)(void *, size_t, size_t,
                    FILE *) = next<size_t (*)(void *, size_t, size_t, FILE *)>("fread");
    size_t (*fwrite)(const void *, size_t, size_t,
                     FILE *) = next<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite");
};

// A function-local static, so a wrapper called by an earlier static initialiser builds the table
// itself instead of reading null pointers.
const Originals &originals() {
    static const Originals o;
    return o;
}
const Originals &gLookedUp = originals(); // before main: nothing counts yet

} // namespace

extern "C" {
void *malloc(size_t size) {
    note(gAllocations);
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
    note(gAllocations);
    return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size) {
    note(gAllocations);
    return __libc_realloc(pointer, size);
}
// free(nullptr) releases nothing and is left out, so a malloc and its free add exactly two.
void free(void *pointer) {
    if (pointer) note(gAllocations);
    __libc_free(pointer);
}
int pthread_mutex_lock(pthread_mutex_t *m) {
    note(gLocks);
    return originals().mutexLock(m);
}
int pthread_mutex_trylock(pthread_mutex_t *m) {
    note(gLocks);
    return originals().mutexTryLock(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t *l) {
    note(gLocks);
    return originals().rdlock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t *l) {
    note(gLocks);
    return originals().wrlock(l);
}
int sem_wait(sem_t *s) {
    note(gLocks);
    return originals().semWait(s);
}
ssize_t read(int fd, void *buffer, size_t count) {
    note(gFileCalls);
    return originals().read(fd, buffer, count);
}
ssize_t write(int fd, const void *buffer, size_t count) {
    note(gFileCalls);
    return originals().write(fd, buffer, count);
}
int open(const char *path, int flags, ...) {
    note(gFileCalls);
    va_list args;
    va_start(args, flags);
    const auto mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
    return originals().open(path, flags, mode);
}
int openat(int dir, const char *path, int flags, ...) {
    note(gFileCalls);
    va_list args;
    va_start(args, flags);
    const auto mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
    return originals().openat(dir, path, flags, mode);
}
FILE *fopen(const char *path, const char *mode) {
    note(gFileCalls);
    return originals().fopen(path, mode);
}
size_t fread(void *buffer, size_t size, size_t count, FILE *file) {
    note(gFileCalls);
    return originals().fread(buffer, size, count, file);
}
size_t fwrite(const void *buffer, size_t size, size_t count, FILE *file) {
    note(gFileCalls);
    return originals().fwrite(buffer, size, count, file);
}
}

// Goes through the malloc above, so a new is counted there, once. Size 0 becomes 1 because
// malloc(0) may return null, which new must not do.
void *operator new(size_t size) {
    if (void *p = malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void *p) noexcept {
    free(p);
}
void operator delete[](void *p) noexcept {
    free(p);
}
void operator delete(void *p, size_t) noexcept {
    free(p);
}
void operator delete[](void *p, size_t) noexcept {
    free(p);
}

using namespace playtest;

namespace {

// The process's output, pulled on this thread with the flag set around the callback alone.
class CountingOutput : public playback::AudioOutput {
public:
    // Keeps the callback for pull and starts no thread, so audio is made only when a test calls
    // pull, between open and close.
    base::Status open(double rate, playback::RenderCallback callback, void *context) override {
        _rate = rate;
        _callback = callback;
        _context = context;
        return {};
    }
    base::Status start() override { return {}; }
    void stop() override {}
    void close() override { _callback = nullptr; }
    uint32_t maxFrames() const override { return kFrames; }
    double rate() const override { return _rate; }

    // The flag covers exactly one callback of 512 frames. The buffers are members, so handing them
    // over allocates nothing, and the test's own work between pulls is not counted.
    void pull() {
        tInCallback = true;
        _callback(_context, kFrames, _left, _right);
        tInCallback = false;
    }

    static constexpr uint32_t kFrames = 512;

private:
    double _rate = 0;
    playback::RenderCallback _callback = nullptr;
    void *_context = nullptr;
    float _left[kFrames], _right[kFrames];
};

struct Counts {
    long allocations, locks, fileCalls;
};

Counts counted() {
    return {gAllocations.load(), gLocks.load(), gFileCalls.load()};
}

// Shows that the wrappers are in force; without it, zeros in the next test could mean that nothing
// was intercepted. The open and close stand outside the flag. Inside it, malloc and free make 2
// allocations, the lock_guard 1 lock (unlocking is not counted) and the write 1 file call.
TEST(RealTime, TheCountersSeeWhatRunsInsideTheFlag) {
    std::mutex mutex;
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    tInCallback = true;
    void *p = malloc(16);
    free(p);
    { std::lock_guard lock(mutex); }
    const ssize_t written = ::write(fd, "x", 1);
    tInCallback = false;
    ::close(fd);
    EXPECT_EQ(written, 1);
    const Counts c = counted();
    EXPECT_EQ(c.allocations, 2);
    EXPECT_EQ(c.locks, 1);
    EXPECT_EQ(c.fileCalls, 1);
}

TEST(RealTime, TheCallbackAllocatesLocksAndCallsNothingThroughEveryTransition) {
    CountingOutput *output = nullptr;
    playback::setAudioOutputFactory([&output] {
        auto made = std::make_unique<CountingOutput>();
        output = made.get();
        return made;
    });
    Files f;
    Recorder rec;
    std::vector<std::string> files, epilogues;
    for (int i = 0; i < 3; ++i) {
        files.push_back(f.add("e" + std::to_string(i), 3000 + 700 * i, i));
        epilogues.push_back(f.add("p" + std::to_string(i), 900, 10 + i));
    }
    std::unique_ptr<ACMRenderer> music = ACMRenderer::initWithPlaylist(files, epilogues);
    // Vorbis at another rate, mono: decoded by libvorbisfile and resampled.
    const auto pcm = support::makeSignal(support::Signal::Tone, 11025, 1, 11025);
    std::unique_ptr<ACMRenderer> voice =
        ACMRenderer::initWithPlaylist({support::writeVorbisFile(f.dir, "v.ogg", pcm)});
    ASSERT_TRUE(music && voice);
    music->setDelegate(&rec);
    music->setDoesLoop(true);
    music->setLoopIndex(1);
    voice->setDoesLoop(true); // a second of it: rewound on the audio thread
    music->start();
    voice->start();
    ASSERT_TRUE(output);

    // Clears the 2, 1 and 1 that the test above leaves behind.
    gAllocations = 0;
    gLocks = 0;
    gFileCalls = 0;
    auto pullFor = [&](int times) {
        for (int i = 0; i < times; ++i) output->pull();
    };
    // 40 pulls are 20480 frames. At the entries' own rate the list ends after 3000 + 3700 + 4400 =
    // 11100 and, from entry 1 on, again after 8100 more, at 19200.
    pullFor(40); // every entry, then the jump back to entry 1, more than once
    // Guards against an idle callback, for which zero counts would prove nothing.
    ASSERT_GT(music->totalPCMPlayed(), 0u);
    music->setAmp(0.9); // ramps within the next buffer
    voice->stop();      // pause and resume
    pullFor(2);
    voice->start();
    // Asked for before looping goes off, so the state stays at will-play and the current entry
    // runs into its own epilogue.
    music->doEpilogue(true);
    music->setDoesLoop(false);
    // At most 4400 frames of the entry and 900 of the epilogue remain, well under 20480, so the
    // end and the silence are both measured.
    pullFor(40); // the epilogue plays, play ends, silence after it
    tInCallback = true;
    playback::logFromAudioThread("No acm at index %u of %lu??", 7u, 3ul);
    tInCallback = false;

    const Counts c = counted();
    // The recorder hears of changes only on delivery, so this must come before rec is read. It
    // runs outside the flag and may allocate.
    playback::deliverNotifications();
    EXPECT_EQ(c.allocations, 0);
    EXPECT_EQ(c.locks, 0);
    EXPECT_EQ(c.fileCalls, 0);
    EXPECT_GE(rec.finished, 1) << "play reached its end";
    EXPECT_GE(rec.states.size(), 2u) << "the epilogue played";
    EXPECT_GT(rec.progress, 0);
    EXPECT_GT(voice->totalPCMPlayed(), 0u);
    // A voice that had stopped at its end would stand at the full totalPCM.
    EXPECT_LT(voice->totalPCMPlayed(), voice->totalPCM()) << "the second voice went round";
    music.reset();
    voice.reset();
    // The factory refers to the local output, so it has to be replaced before this function
    // returns.
    playback::setAudioOutputFactory({});
}

} // namespace
