/*
 * A lookup asks the store first and falls back to the registered defaults; floatValue, stringList
 * and, through the latter, the language provider all build on value(). One mutex guards the store
 * pointer and the defaults. It is not held during a call into the store, so the store has to do
 * its own locking.
 */
#include "settings/user_settings.h"

#include "base/languages.h"
#include "bundle/property_list.h"

namespace settings {
namespace {

QStringList toStringList(const QVariant &value) {
    if (value.typeId() == QMetaType::QString) return {value.toString()};
    // An unset key arrives as an invalid QVariant, which converts to nothing and so gives the
    // empty list.
    if (!value.canConvert<QStringList>()) return {};
    return value.toStringList();
}

} // namespace

UserSettings &UserSettings::shared() {
    // Never deleted, so code that still runs while the program exits finds it alive.
    static UserSettings *shared = new UserSettings;
    return *shared;
}

void UserSettings::setStore(std::shared_ptr<SettingsStore> store) {
    std::lock_guard lock(_mutex);
    _store = std::move(store);
}

std::shared_ptr<SettingsStore> UserSettings::store() const {
    std::lock_guard lock(_mutex);
    if (!_store) _store = std::make_shared<QSettingsStore>();
    return _store;
}

void UserSettings::registerDefaults(const QVariantMap &defaults) {
    std::lock_guard lock(_mutex);
    // insert overwrites a key already there and leaves the keys that defaults lacks as they were.
    for (auto it = defaults.begin(); it != defaults.end(); ++it) _registered.insert(it.key(), *it);
}

base::Status UserSettings::registerDefaultsFromFile(const QString &path) {
    const base::Result<QVariantMap> defaults = bundle::readDictionary(path);
    if (!defaults) return defaults.failure();
    registerDefaults(*defaults);
    return {};
}

QVariant UserSettings::value(const QString &key) const {
    // store() takes _mutex itself, and std::mutex is not recursive: locking before this call would
    // deadlock.
    QVariant value = store()->value(key);
    if (value.isValid()) return value;
    std::lock_guard lock(_mutex);
    return _registered.value(key);
}

float UserSettings::floatValue(const QString &key) const {
    bool ok = false;
    const float v = value(key).toFloat(&ok);
    return ok ? v : 0.0f;
}

QStringList UserSettings::stringList(const QString &key) const {
    return toStringList(value(key));
}

void UserSettings::setValue(const QString &key, const QVariant &value) {
    if (value.isValid())
        store()->setValue(key, value);
    else
        store()->remove(key);
}

void installPreferredLanguagesProvider() {
    // The setting is read each time the provider runs, so a changed list needs no new
    // installation.
    base::setPreferredLanguagesProvider([] {
        const QStringList chosen =
            UserSettings::shared().stringList(QStringLiteral("AppleLanguages"));
        if (chosen.isEmpty()) {
            // A locale that names no language ("C", "POSIX", nothing set) reads as English, the
            // development language, so the second string table is still searched.
            std::vector<std::string> languages = base::languagesFromEnvironment();
            if (languages.empty()) languages.emplace_back("en");
            return languages;
        }
        std::vector<std::string> languages;
        for (const QString &language : chosen) languages.push_back(language.toStdString());
        return languages;
    });
}

} // namespace settings
