#pragma once

// Where the user's settings are kept, by key. The application keeps them with QSettings
// (organization and application "Skaldwick", in the XDG config location); the tests keep them in
// memory. UserSettings (user_settings.h) is the one reader and writer.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QSettings;

namespace settings {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The value stored for the key; an invalid QVariant when there is none. Any thread.
    virtual QVariant value(const QString &key) const = 0;
    // Main thread.
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
};

class QSettingsStore : public SettingsStore {
public:
    QSettingsStore();
    ~QSettingsStore() override;

    // A QSettings of its own for each read, so that a read on any thread sees what another
    // process wrote meanwhile.
    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> _writer;
};

class MemorySettingsStore : public SettingsStore {
public:
    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    mutable std::mutex _mutex;
    QVariantMap _values;
};

} // namespace settings
