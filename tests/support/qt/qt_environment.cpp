/*
 * Gives all tests of a program one shared QApplication through a GoogleTest global environment.
 * Setup points the environment variables at fresh directories and, if asked, a private bus before
 * the application exists, then installs the language and audio overrides. Teardown ends the
 * application before the bus and the directories it uses.
 */
#include "tests/support/qt/qt_environment.h"

#include "base/languages.h"
#include "tests/support/qt/private_session_bus.h"
#include "tests/support/qt/tracked_outputs.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace support {
namespace {

// mkdtemp replaces the X's in place, hence the writable string, and opens the directory to its
// owner alone.
std::string privateDirectory(const std::string &pattern) {
    std::string dir = "/tmp/" + pattern + "-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    return dir;
}

class QtEnvironment : public ::testing::Environment {
public:
    explicit QtEnvironment(QtEnvironmentOptions options)
        : options_(std::move(options)), argv0_(options_.program) {}

    void SetUp() override {
        runtimeDir_ = privateDirectory("skald-" + options_.program + "-runtime");
        configDir_ = privateDirectory("skald-" + options_.program + "-config");
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
        if (options_.privateSessionBus) {
            // The daemon inherits the runtime directory set above; its address must be in the
            // environment before the application looks for a bus.
            bus_ = std::make_unique<PrivateSessionBus>();
            setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        }
        if (options_.beforeStart) options_.beforeStart();
        QCoreApplication::setApplicationName("Skaldwick");
        if (!options_.organization.isEmpty())
            QCoreApplication::setOrganizationName(options_.organization);
        if (!options_.version.isEmpty()) QCoreApplication::setApplicationVersion(options_.version);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        if (options_.englishOnly)
            base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
        if (options_.trackedOutputs) playback::setAudioOutputFactory(makeTrackedOutput);
        if (options_.started) options_.started();
    }

    void TearDown() override {
        if (options_.stopping) options_.stopping();
        if (options_.trackedOutputs) playback::setAudioOutputFactory({});
        app_.reset();
        bus_.reset();
        std::filesystem::remove_all(runtimeDir_);
        std::filesystem::remove_all(configDir_);
    }

private:
    QtEnvironmentOptions options_;
    std::string argv0_;
    int argc_ = 1;
    // QApplication refers to argc and argv for its whole life, so they are members. argv0_ must
    // stay declared before this array, which takes its buffer.
    char *argv_[2] = {argv0_.data(), nullptr};
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<QApplication> app_;
    std::string runtimeDir_, configDir_;
};

} // namespace

// GoogleTest takes ownership of the environment and deletes it; register it before RUN_ALL_TESTS.
bool addQtEnvironment(QtEnvironmentOptions options) {
    return ::testing::AddGlobalTestEnvironment(new QtEnvironment(std::move(options))) != nullptr;
}

} // namespace support
