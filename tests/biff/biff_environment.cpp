// One QApplication for the whole program, with private settings, English texts, a main queue
// the tests drain and audio outputs the tests pull by hand.
#include "tests/biff/biff_fixture.h"

#include "base/languages.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string privateDirectory(const char *pattern) {
    std::string dir = std::string("/tmp/") + pattern + "-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    return dir;
}

class BIFFEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", privateDirectory("skald-biff-runtime").c_str(), 1);
        setenv("XDG_CONFIG_HOME", privateDirectory("skald-biff-config").c_str(), 1);
        QCoreApplication::setApplicationName("Skaldwick");
        _app = std::make_unique<QApplication>(_argc, _argv);
        base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
        playback::setMainQueue(&bifftest::mainQueue());
        playback::setAudioOutputFactory(bifftest::makeTrackedOutput);
    }
    void TearDown() override {
        bifftest::flushDeletions();
        playback::setAudioOutputFactory({});
        _app.reset();
    }

private:
    int _argc = 1;
    char _name[16] = "biff_tests";
    char *_argv[2] = {_name, nullptr};
    std::unique_ptr<QApplication> _app;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new BIFFEnvironment);

} // namespace
