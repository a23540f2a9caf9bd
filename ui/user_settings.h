#pragma once

// The user's own settings file, the one UserDefaults reads: the preferences window writes the
// player settings to it and the document controller its list of recent files.

#include <QSettings>

#include <memory>

namespace ui {

inline std::unique_ptr<QSettings> userSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Skaldwick"), QStringLiteral("Skaldwick"));
}

} // namespace ui
