#pragma once

// The user's settings (QSettings, organization and application "Skaldwick", in the XDG config
// location) over defaults registered at start from the resource "defaults.plist". The program
// reads settings and never writes them.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <mutex>

namespace ui {

class UserDefaults {
public:
    static UserDefaults &standardUserDefaults();

    // Values used wherever the user has set none; later registrations replace earlier ones key
    // by key.
    void registerDefaults(const QVariantMap &defaults);
    // Registers the root dictionary of a property-list file; false when it cannot be read.
    bool registerDefaultsFromFile(const QString &path);

    // The user's value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString &key) const;
    // The value as a number (true counts 1.0); 0.0 when there is none or it is no number.
    float floatForKey(const QString &key) const;
    // A list of strings; a single string counts as a one-element list. Empty when none.
    QStringList stringArrayForKey(const QString &key) const;

private:
    UserDefaults() = default;

    mutable std::mutex _mutex;
    QVariantMap _registered;
};

// Makes base::preferredLanguages() read the "AppleLanguages" setting when the user set a
// non-empty list, else the locale environment. Safe to call from any thread after this.
void installPreferredLanguagesProvider();

} // namespace ui
