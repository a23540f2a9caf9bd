/*
 * Builds what the application tests run on: sound and playlist files in a temporary folder, a
 * Python script in place of mus.py, and a started controller for each test. open() and pull()
 * flush events before they return, so a test sees the outcome at once. The settings, the document
 * controller and SKALD_RESOURCE_DIR are shared by the whole process, so setup and teardown must
 * leave them ready for the next test.
 */
#include "tests/app/app_fixture.h"

#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "playback/notifications.h"
#include "settings/user_settings.h"
#include "tests/support/acm_writer.h"
#include "ui/document.h"
#include "ui/document_controller.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Interleaved samples in a sawtooth that climbs by 7 from -10000: index 2857 gives 9999, index
// 2858 wraps to -9994. The remainder becomes an int before 10000 is taken off, as size_t cannot go
// below zero.
std::vector<int16_t> ramp(uint32_t frames, uint32_t channels) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i * 7 % 20000) - 10000);
    return samples;
}

} // namespace

void flushEvents() {
    // Handling one event can post another, hence the rounds. Deferred deletions are asked for by
    // type, since Qt holds them back while no event loop runs.
    for (int i = 0; i < 3; ++i) {
        playback::deliverNotifications();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

std::string writeACM(const support::TempDir &dir, const std::string &name, uint32_t frames,
                     bool wavc) {
    const uint32_t channels = wavc ? 1 : 2;
    return dir.write(name,
                     support::encodeLosslessACM(ramp(frames, channels), channels, 22050, wavc));
}

std::string writeMUS(const support::TempDir &dir, const std::string &name,
                     const std::vector<Part> &parts) {
    std::ostringstream mus;
    mus << name << "\n" << parts.size() << "\n";
    // Part A of SONG with an ending gives SONG/SONGA.acm, SONG/SONGAE.acm and the line "A @TAG
    // AE".
    for (const Part &part : parts) {
        writeACM(dir, name + "/" + name + part.name + ".acm", part.frames);
        mus << part.name;
        if (part.endingFrames) {
            writeACM(dir, name + "/" + name + part.name + "E.acm", part.endingFrames);
            mus << " @TAG " << part.name << "E";
        }
        mus << "\n";
    }
    return dir.write(name + ".mus", mus.str());
}

std::string printingScript(const std::string &out, const std::string &err, int status) {
    // Hex keeps quotes and newlines from breaking the Python source: "a" and a newline become
    // 610a.
    const auto hex = [](const std::string &bytes) {
        std::ostringstream text;
        for (unsigned char c : bytes)
            text << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
        return text.str();
    };
    return "import sys\nsys.stdin.buffer.read()\n"
           "sys.stdout.buffer.write(bytes.fromhex('" +
           hex(out) + "'))\nsys.stderr.buffer.write(bytes.fromhex('" + hex(err) + "'))\nsys.exit(" +
           std::to_string(status) + ")\n";
}

ScriptResources::ScriptResources(const std::string &script, int mode)
    : _previous(qgetenv("SKALD_RESOURCE_DIR")) {
    for (const fs::directory_entry &entry : fs::directory_iterator(_previous.toStdString()))
        if (entry.path().filename() != "mus.py")
            fs::create_symlink(entry.path(), _dir.path() / entry.path().filename());
    const fs::path path = _dir.write("mus.py", script);
    fs::permissions(path, static_cast<fs::perms>(mode));
    qputenv("SKALD_RESOURCE_DIR", _dir.path().string().c_str());
    Parlandi::sharedParlandi().clearCache();
}

ScriptResources::~ScriptResources() {
    // Put back before _dir is destroyed, as members go only after this body.
    qputenv("SKALD_RESOURCE_DIR", _previous);
    Parlandi::sharedParlandi().clearCache();
}

void AppTest::SetUp() {
    settings::UserSettings::shared().setStore(std::make_shared<settings::MemorySettingsStore>());
    app = std::make_unique<AppController>();
    app->start();
}

void AppTest::TearDown() {
    ui::DocumentController::shared().closeAllDocuments();
    for (QMessageBox *box : messageBoxes()) box->close();
    // Deletions that closing has scheduled are carried out while the controller still exists; the
    // second flush takes what its own end posted.
    flushEvents();
    app.reset();
    flushEvents();
}

ACMDocument *AppTest::open(const std::string &path) {
    ui::Document *document = ui::DocumentController::shared().openFile(file_names::fromBytes(path));
    flushEvents();
    return dynamic_cast<ACMDocument *>(document);
}

void AppTest::setDefaults(const QVariantMap &values) {
    settings::UserSettings::shared().registerDefaults(values);
}

void AppTest::pull(uint32_t frames) {
    // Without a started output nothing is pulled, but events still run, so pumpUntil keeps the
    // application moving.
    if (support::ManualAudioOutput *output = support::latestOutput(); output && output->started())
        output->pull(frames);
    flushEvents();
}

} // namespace apptest
