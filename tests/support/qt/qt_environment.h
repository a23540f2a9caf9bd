#pragma once

// One QApplication for a whole Qt test program, named like the real one, in private XDG runtime
// and config folders (and, if asked, a session bus) that go with it.

#include <QString>

#include <functional>
#include <string>

namespace support {

struct QtEnvironmentOptions {
    std::string program = "tests"; // the application's argv[0]
    QString version = {};          // the application version; left alone when empty
    QString organization = {};     // the organization name; left alone when empty
    // The preferred languages are just "en", whatever the machine's locale.
    bool englishOnly = false;
    // Renderers get outputs that the tests pull by hand (tests/support/qt/tracked_outputs.h).
    bool trackedOutputs = false;
    // The program runs on a session bus of its own (DBUS_SESSION_BUS_ADDRESS), started before
    // the application is made and ended after it has gone.
    bool privateSessionBus = false;
    std::function<void()> beforeStart = {}; // before the application is made
    std::function<void()> started = {};     // once it is made
    std::function<void()> stopping = {};    // before it goes
};

// Registers the environment with GoogleTest; use it to initialize a namespace-scope variable.
bool addQtEnvironment(QtEnvironmentOptions options);

} // namespace support
