/*
 * Keeps settings by key, either in QSettings or in a map under a mutex. The QSettings store writes
 * through one long-lived object and reads through new ones. Qt shares unsaved changes between
 * objects on the same location within a process, so a read sees the write before it.
 */
#include "settings/settings_store.h"

#include <QSettings>

namespace settings {
namespace {

std::unique_ptr<QSettings> userSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Skaldwick"), QStringLiteral("Skaldwick"));
}

} // namespace

QSettingsStore::QSettingsStore() : _writer(userSettings()) {}

// Defined here because deleting _writer needs the complete QSettings type, which the header only
// declares.
QSettingsStore::~QSettingsStore() = default;

QVariant QSettingsStore::value(const QString &key) const {
    return userSettings()->value(key);
}

void QSettingsStore::setValue(const QString &key, const QVariant &value) {
    _writer->setValue(key, value);
}

void QSettingsStore::remove(const QString &key) {
    _writer->remove(key);
}

QVariant MemorySettingsStore::value(const QString &key) const {
    std::lock_guard lock(_mutex);
    return _values.value(key);
}

void MemorySettingsStore::setValue(const QString &key, const QVariant &value) {
    std::lock_guard lock(_mutex);
    _values.insert(key, value);
}

void MemorySettingsStore::remove(const QString &key) {
    std::lock_guard lock(_mutex);
    _values.remove(key);
}

} // namespace settings
