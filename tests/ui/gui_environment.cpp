// One QApplication for the whole test program, with private settings, the Qt main queue and
// audio outputs that the tests pull by hand.
#include "tests/ui/gui_fixture.h"

#include "base/languages.h"
#include "playback/audio_output.h"
#include "ui/qt_main_queue.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string privateDirectory(const char *pattern) {
    std::string dir = std::string("/tmp/") + pattern + "-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    return dir;
}

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        runtimeDir_ = privateDirectory("skald-ui-runtime");
        configDir_ = privateDirectory("skald-ui-config");
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
        QCoreApplication::setApplicationName("Skaldwick");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
        ui::installMainQueue();
        playback::setAudioOutputFactory(uitest::makeTrackedOutput);
    }
    void TearDown() override {
        uitest::closeEverything();
        playback::setAudioOutputFactory({});
        app_.reset();
        std::filesystem::remove_all(runtimeDir_);
        std::filesystem::remove_all(configDir_);
    }

private:
    int argc_ = 1;
    char name_[16] = "ui_tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::string runtimeDir_, configDir_;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
