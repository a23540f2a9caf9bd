// One QApplication for the whole program, named like the real one, with private settings, English
// texts and audio outputs that the tests pull by hand.
#include "tests/app/app_fixture.h"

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

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", privateDirectory("skald-app-runtime").c_str(), 1);
        setenv("XDG_CONFIG_HOME", privateDirectory("skald-app-config").c_str(), 1);
        setenv("LANGUAGE", "en", 1);
        if (!std::getenv("SKALD_RESOURCE_DIR"))
            setenv("SKALD_RESOURCE_DIR", SKALD_SOURCE_RESOURCE_DIR, 1);
        QApplication::setApplicationName("Skaldwick");
        QApplication::setOrganizationName("Skaldwick");
        QApplication::setApplicationVersion("9.8.7");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        playback::setAudioOutputFactory(apptest::makeTrackedOutput);
    }
    void TearDown() override {
        playback::setAudioOutputFactory({});
        app_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "app_tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
