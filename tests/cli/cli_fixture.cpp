/*
 * Starts the command-line tool as a child process and makes the sounds it is tested on. Both ways
 * of starting it go through Invocation, which owns the bytes of the command line and the
 * environment while the process is spawned. runCli gathers the two outputs through pipes until
 * both close or the time is up, then reaps the child. startHeldCli returns while its child still
 * runs and leaves the process and the read end of a pipe to the caller. Text crosses between
 * QString and bytes through file_names, in both directions.
 */
#include "tests/cli/cli_fixture.h"

#include "file_names/file_names.h"
#include "tests/support/acm_writer.h"
#include "tests/support/patience.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest {

namespace {

// QProcess wants an application object; one serves every test.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static, because the application object keeps referring to argc and argv for as long as
        // it exists.
        static int argc = 1;
        static char name[] = "cli_tests";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) _app = new QCoreApplication(argc, argv);
    }

private:
    QCoreApplication *_app = nullptr;
};

// Initialising this variable registers the environment before main runs the tests; googletest owns
// the object from then on.
const auto *const gQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The tool's command line and environment as bytes, exactly: QProcess would pass a name that is
// not UTF-8 as another one.
class Invocation {
public:
    Invocation(const QStringList &arguments, const std::map<QString, QString> &environment) {
        _words.push_back(SKALDWICK_CLI);
        for (const QString &argument : arguments) _words.push_back(file_names::toBytes(argument));
        std::map<std::string, std::string> variables;
        for (char **v = environ; *v; ++v) {
            const std::string entry = *v;
            const size_t equals = entry.find('=');
            // The split is at the first equals sign, so a value may hold more of them: A=b=c gives
            // A and b=c.
            if (equals != std::string::npos)
                variables[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        // Texts in English unless a test asks for another language; no sound card needed;
        // settings of the test's own, none unless a test writes them.
        static const support::TempDir noSettings;
        variables["LANGUAGE"] = "en";
        variables["SDL_AUDIODRIVER"] = "dummy";
        variables["XDG_CONFIG_HOME"] = noSettings.path().string();
        // The test's own variables come last, so they replace both the inherited values and the
        // defaults above.
        for (const auto &[key, value] : environment)
            variables[file_names::toBytes(key)] = file_names::toBytes(value);
        for (const auto &[key, value] : variables) _entries.push_back(key + "=" + value);
        // The pointers lead into the strings' own storage, so they are taken only after both
        // vectors are complete; a later push_back could move the strings.
        for (std::string &word : _words) _argv.push_back(word.data());
        _argv.push_back(nullptr);
        for (std::string &entry : _entries) _envp.push_back(entry.data());
        _envp.push_back(nullptr);
    }

    char *const *argv() { return _argv.data(); }
    char *const *envp() { return _envp.data(); }

private:
    std::vector<std::string> _words, _entries;
    std::vector<char *> _argv, _envp;
};

} // namespace

CliRun runCli(const QStringList &arguments, const std::map<QString, QString> &environment,
              const QString &dir) {
    Invocation invocation(arguments, environment);
    int out[2], err[2];
    CliRun run;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const std::string where = file_names::toBytes(dir);
    if (!dir.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, invocation.argv()[0], &actions, nullptr,
                                      invocation.argv(), invocation.envp());
    // This process has to give up its write ends too, or the reads below would never meet the end
    // of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);

    std::string bytes[2];
    const auto deadline = std::chrono::steady_clock::now() + support::kPatience;
    // Both pipes are watched together: reading one to its end first would hang as soon as the tool
    // filled the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    bool timedOut = false;
    // A descriptor set to -1 marks an output that has ended, and poll skips it.
    while (spawned == 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may report only a hang-up, and the
            // read that follows then returns 0.
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            char chunk[65536];
            const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0)
                bytes[i].append(chunk, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                fds[i].fd = -1;
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    // posix_spawn returns its error number and does not set errno.
    if (spawned != 0) {
        run.err = "did not start: " + QString::fromUtf8(std::strerror(spawned));
        return run;
    }
    // Without this the wait below could last as long as the stuck tool does.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    run.out = file_names::fromBytes(bytes[0]);
    run.err = file_names::fromBytes(bytes[1]);
    // status keeps its -1 after a time-out, and also when a signal ended the tool.
    if (timedOut)
        run.err = "did not run to its end:\n" + run.err;
    else if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

HeldCli startHeldCli(const QStringList &arguments) {
    int ready[2];
    HeldCli held;
    if (::pipe2(ready, O_CLOEXEC) != 0) return held;
    std::string preload = SKALD_HOLD_WRITES;
    if (const char *more = std::getenv("LD_PRELOAD")) preload += std::string(":") + more;
    // AddressSanitizer refuses to start when another library is loaded ahead of its runtime, as
    // the preloaded one is. Options already set follow and can still override this.
    std::string asan = "verify_asan_link_order=0";
    if (const char *more = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + more;
    // The held program's end of the pipe, open in it under a number known before it starts.
    constexpr int kReadyFd = 3;
    Invocation invocation(arguments, {{"LD_PRELOAD", q(preload)},
                                      {"ASAN_OPTIONS", q(asan)},
                                      {"SKALD_HOLD_READY_FD", QString::number(kReadyFd)}});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
    // The termination signals at their defaults, even when the tests run as a background job
    // (which starts with SIGINT ignored, and the tool leaves an ignored signal so).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int spawned = ::posix_spawn(&held.pid, invocation.argv()[0], &actions, &attributes,
                                      invocation.argv(), invocation.envp());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        // After a failed spawn the pid's content is unspecified, so it is set back to the value
        // that means not started.
        held.pid = -1;
        return held;
    }
    held.ready = ready[0];
    return held;
}

support::Pcm sound(uint32_t channels, uint64_t frames, uint32_t seed, uint32_t rate) {
    return support::makeSignal(support::Signal::ToneAndNoise, rate, channels, frames, seed);
}

std::vector<uint8_t> acm(const support::Pcm &pcm, bool wavc) {
    return support::encodeLosslessACM(pcm.samples, pcm.channels, pcm.rate, wavc);
}

support::Pcm readAudioFile(const std::string &path, int *container) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    support::Pcm pcm;
    pcm.samples.clear();
    if (!file) return pcm;
    if (container) *container = info.format & SF_FORMAT_TYPEMASK;
    pcm.rate = static_cast<uint32_t>(info.samplerate);
    pcm.channels = static_cast<uint32_t>(info.channels);
    pcm.samples.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(file, pcm.samples.data(), info.frames);
    // Cut to what was really read, in case the file ends before the length its header gives.
    pcm.samples.resize(static_cast<size_t>(got * info.channels));
    sf_close(file);
    return pcm;
}

std::vector<int16_t> concatenated(const std::vector<const support::Pcm *> &sounds) {
    std::vector<int16_t> all;
    for (const support::Pcm *s : sounds)
        all.insert(all.end(), s->samples.begin(), s->samples.end());
    return all;
}

QString q(const std::string &text) {
    return file_names::fromBytes(text);
}

} // namespace clitest
