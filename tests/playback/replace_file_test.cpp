/*
 * Takes temporary files through their life in a scratch folder and compares the names in it with
 * an expected set at each stage. The first test plants leftovers named after an ended process, a
 * running one and the test's own, then creates one temporary file and lets it go out of scope. The
 * second puts one of two files in its target's place before the signal handlers' removal runs.
 */
#include "playback/replace_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::set<std::string> namesIn(const std::filesystem::path &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// A process id that no process has any more.
pid_t endedProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an exited child stays in the process table and its id still counts
    // as existing, so the wait must come before the id is used.
    waitpid(pid, &status, 0);
    return pid;
}

TEST(TemporaryFile, ANewOneRemovesWhatEndedProcessesLeftBesideItsTargetOnly) {
    support::TempDir dir;
    const std::string dead = std::to_string(endedProcess());
    const std::string alive = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    const std::set<std::string> kept = {
        "out.wav",
        ".out.wav.part-" + alive + "-0",     // its process still runs
        ".other.wav.part-" + dead + "-0",    // another target's
        ".out.wav.part-" + dead + "-0.keep", // not such a name
        ".out.wav.part-" + own + "-5",       // this process's own
    };
    for (const std::string &name : kept) dir.write(name, std::string("x"));
    dir.write(".out.wav.part-" + dead + "-0", std::string("abandoned"));
    dir.write(".out.wav.part-" + dead + "-1", std::string("abandoned"));
    std::filesystem::create_directory(dir.path() / (".out.wav.part-" + dead + "-2"));

    const auto target = dir.path() / "out.wav";
    {
        const base::Result<playback::TemporaryFile> temp = playback::TemporaryFile::beside(target);
        ASSERT_TRUE(temp);
        std::set<std::string> expected = kept;
        expected.insert(".out.wav.part-" + own + "-0");
        expected.insert(".out.wav.part-" + dead + "-2"); // a folder is nobody's temporary file
        EXPECT_EQ(namesIn(dir.path()), expected);
    }
    std::set<std::string> expected = kept;
    expected.insert(".out.wav.part-" + dead + "-2");
    EXPECT_EQ(namesIn(dir.path()), expected) << "a file that took no target's place is removed";
}

TEST(TemporaryFile, TheSignalHandlersRemovalTakesOnlyFilesStillWritten) {
    support::TempDir dir;
    base::Result<playback::TemporaryFile> done = playback::TemporaryFile::beside(dir.path() / "a");
    base::Result<playback::TemporaryFile> open = playback::TemporaryFile::beside(dir.path() / "b");
    ASSERT_TRUE(done && open);
    // From here only b is still temporary. Both objects are alive when the names are compared, so
    // their destructors play no part in the result.
    ASSERT_TRUE(done->replace(dir.path() / "a"));
    playback::removeTemporaryFiles();
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a"});
}

} // namespace
