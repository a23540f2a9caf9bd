#pragma once

// Shared by the application tests: a started application (AppController made and awake, as
// main does it), audio outputs pulled by hand, ACM and MUS fixtures, and a resource folder whose
// "mus.py" a test can replace.

#include "tests/support/qt/message_boxes.h"
#include "tests/support/qt/tracked_outputs.h"
#include "tests/support/temp_dir.h"
#include "ui/acm_document.h"
#include "ui/app_controller.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;

namespace apptest {

using support::latestOutput;

// Delivers the renderers' notifications and queued calls, and deletes what was scheduled for it.
void flushEvents();
using support::messageBoxes;

// A stereo lossless ACM file of `frames` frames; with wavc, a mono file behind a WAVC header.
std::string writeACM(const support::TempDir &dir, const std::string &name, uint32_t frames,
                     bool wavc = false);

// One MUS entry: its part name, its frames, and the frames of its ending (0: none).
struct Part {
    std::string name;
    uint32_t frames;
    uint32_t endingFrames = 0;
};
// Writes <dir>/<name>.mus and its parts as the real script finds them; returns the MUS path.
std::string writeMUS(const support::TempDir &dir, const std::string &name,
                     const std::vector<Part> &parts);

// A stand-in for mus.py, run as it is (by the Python interpreter): it reads its input, then writes
// out to its standard output, err to its standard error, and ends with status.
std::string printingScript(const std::string &out, const std::string &err = {}, int status = 0);

// While it lives, the application's resources are a copy of the real ones in which "mus.py" is
// the given script (written with the given file mode).
class ScriptResources {
public:
    explicit ScriptResources(const std::string &script, int mode = 0644);
    ~ScriptResources();

private:
    support::TempDir _dir;
    QByteArray _previous;
};

// The application as main starts it, with "defaultVol", "defaultLoop" and "defaultLoopBIFF" as
// registered (no user values), and every document and window gone after each test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens through the document controller; null when it did not open as an ACMDocument.
    ACMDocument *open(const std::string &path);
    // Replaces registered defaults for this test.
    void setDefaults(const QVariantMap &values);
    // Pulls buffers into the document's output until done() or `limit` pulls; true when done.
    template <class Done> bool pumpUntil(Done done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            pull();
        }
        return done();
    }
    void pull(uint32_t frames = 1024);

    support::TempDir dir;
    std::unique_ptr<AppController> app;
};

} // namespace apptest
