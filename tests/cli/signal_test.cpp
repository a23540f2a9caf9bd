// An export or an encode ended while it writes its temporary file keeps the old output. A
// termination signal ends the tool with the signal's own status and leaves no temporary file; one
// that no program can catch (SIGKILL) leaves it, and the next export to that output removes it.

#include "tests/cli/cli_fixture.h"
#include "tests/support/patience.h"
#include "tests/support/sound_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace clitest;

std::set<std::string> namesIn(const std::filesystem::path &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

std::string contentOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Waits until the held tool writes its temporary file, sends it the signal, and hands back how it
// ended (waitpid's status); -1 when it never got to its file or did not end.
int endWhileWriting(const HeldCli &held, int signal) {
    if (held.pid < 0) return -1;
    pollfd ready{held.ready, POLLIN, 0};
    char byte = 0;
    const bool writing =
        ::poll(&ready, 1, support::kPatienceMs) == 1 && ::read(held.ready, &byte, 1) == 1;
    ::close(held.ready);
    ::kill(held.pid, writing ? signal : SIGKILL);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, held.pid, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const bool done = ::poll(&ended, 1, support::kPatienceMs) == 1;
    ::close(pidfd);
    if (!done) ::kill(held.pid, SIGKILL);
    int status = 0;
    while (::waitpid(held.pid, &status, 0) < 0 && errno == EINTR) {}
    return writing && done ? status : -1;
}

struct Interruption {
    const char *command;
    int signal;
};

class CliInterrupted : public testing::TestWithParam<Interruption> {};

TEST_P(CliInterrupted, KeepsTheOldOutputAndLeavesNoTemporaryFileBehind) {
    support::TempDir in, out;
    const bool encode = std::string(GetParam().command) == "encode";
    const support::Pcm pcm = sound(2, 30000, 7);
    const std::string input = encode ? support::writeSoundFile((in.path() / "in.wav").string(), pcm,
                                                               SF_FORMAT_WAV | SF_FORMAT_PCM_16)
                                     : in.write("in.acm", acm(pcm));
    const std::string name = encode ? "out.acm" : "out.wav";
    const std::string output = out.write(name, std::string("the old output"));
    const QStringList arguments = {GetParam().command, q(input), q(output)};

    const HeldCli held = startHeldCli(arguments);
    const int status = endWhileWriting(held, GetParam().signal);
    ASSERT_NE(status, -1) << "the tool did not reach its temporary file, or did not end";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_EQ(contentOf(output), "the old output");
    const std::string temporary = "." + name + ".part-" + std::to_string(held.pid) + "-0";
    if (GetParam().signal == SIGKILL)
        EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{name, temporary}));
    else
        EXPECT_EQ(namesIn(out.path()), std::set<std::string>{name});

    const CliRun again = runCli(arguments);
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_NE(contentOf(output), "the old output");
    EXPECT_EQ(namesIn(out.path()), std::set<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CliInterrupted,
    testing::Values(Interruption{"export", SIGTERM}, Interruption{"export", SIGINT},
                    Interruption{"export", SIGHUP}, Interruption{"export", SIGKILL},
                    Interruption{"encode", SIGTERM}, Interruption{"encode", SIGKILL}),
    [](const auto &info) {
        return std::string(info.param.command) + "_" + sigabbrev_np(info.param.signal);
    });

} // namespace
