#pragma once

// The user's settings over defaults registered at start from the resource "defaults.plist": the
// one place the program reads and writes them. The preferences window writes the player settings,
// the document controller its list of recent files.

#include "base/result.h"
#include "settings/settings_store.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace settings {

class UserSettings {
public:
    static UserSettings &shared();

    // Where the user's values are kept: QSettings unless replaced (the tests keep them in
    // memory). Main thread; readers on other threads keep the store they started with.
    void setStore(std::shared_ptr<SettingsStore> store);

    // Values used wherever the user has set none; later registrations replace earlier ones key
    // by key.
    void registerDefaults(const QVariantMap &defaults);
    // Registers the root dictionary of a property-list file, or fails with why it cannot be
    // read, registering nothing.
    base::Status registerDefaultsFromFile(const QString &path);

    // The user's value, else the registered default, else an invalid QVariant.
    QVariant value(const QString &key) const;
    // The value as a number (true counts 1.0); 0.0 when there is none or it is no number.
    float floatValue(const QString &key) const;
    // A list of strings; a single string counts as a one-element list. Empty when none.
    QStringList stringList(const QString &key) const;

    // The user's own value; an invalid value removes it, so the default shows again.
    void setValue(const QString &key, const QVariant &value);

private:
    UserSettings() = default;

    std::shared_ptr<SettingsStore> store() const;

    mutable std::mutex _mutex;
    QVariantMap _registered;
    mutable std::shared_ptr<SettingsStore> _store; // made on first use
};

// The one rule by which both programs choose languages (the string tables of the windows, a
// game's localized folder): base::preferredLanguages() reads the "AppleLanguages" setting when
// the user set a non-empty list, else the locale environment, else English. Safe to call from any
// thread after this.
void installPreferredLanguagesProvider();

} // namespace settings
