/*
 * Resolves a setting in two layers: the user's store first, then the registered defaults. The
 * typed getters and the language provider go through objectForKey, so they share this order. One
 * mutex guards the store pointer and the defaults, but not the store's own reads and writes, which
 * run after it is released.
 */
#include "settings/user_defaults.h"

#include "base/languages.h"
#include "bundle/property_list.h"

namespace settings {
namespace {

// A lone string such as "de" becomes a list holding just "de"; a value with no conversion to a
// list gives an empty one.
QStringList toStringList(const QVariant &value) {
    if (value.typeId() == QMetaType::QString) return {value.toString()};
    if (!value.canConvert<QStringList>()) return {};
    return value.toStringList();
}

} // namespace

UserDefaults &UserDefaults::standardUserDefaults() {
    // Never deleted, so calls made while the process exits still find it.
    static UserDefaults *shared = new UserDefaults;
    return *shared;
}

void UserDefaults::setStore(std::shared_ptr<SettingsStore> store) {
    std::lock_guard lock(_mutex);
    _store = std::move(store);
}

std::shared_ptr<SettingsStore> UserDefaults::store() const {
    std::lock_guard lock(_mutex);
    if (!_store) _store = std::make_shared<QSettingsStore>();
    // The caller gets its own share of ownership, so a store replaced meanwhile lives until that
    // caller is done.
    return _store;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults) {
    std::lock_guard lock(_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it) _registered.insert(it.key(), *it);
}

bool UserDefaults::registerDefaultsFromFile(const QString &path) {
    std::optional<QVariantMap> defaults = bundle::dictionaryWithContentsOfFile(path);
    if (!defaults) return false;
    registerDefaults(*defaults);
    return true;
}

QVariant UserDefaults::objectForKey(const QString &key) const {
    // Fetched before the lock below: store() takes the same non-recursive mutex, so calling it
    // with the mutex held would deadlock.
    QVariant value = store()->value(key);
    if (value.isValid()) return value;
    std::lock_guard lock(_mutex);
    return _registered.value(key);
}

float UserDefaults::floatForKey(const QString &key) const {
    bool ok = false;
    const float v = objectForKey(key).toFloat(&ok);
    return ok ? v : 0.0f;
}

QStringList UserDefaults::stringArrayForKey(const QString &key) const {
    return toStringList(objectForKey(key));
}

void UserDefaults::setObjectForKey(const QVariant &value, const QString &key) {
    if (value.isValid())
        store()->setValue(key, value);
    else
        store()->remove(key);
}

void installPreferredLanguagesProvider() {
    base::setPreferredLanguagesProvider([] {
        // Looked up anew on each call, so a changed setting counts from the next call on.
        const QStringList chosen = UserDefaults::standardUserDefaults().stringArrayForKey(
            QStringLiteral("AppleLanguages"));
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
