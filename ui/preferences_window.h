#pragma once

// The preferences window: the default volume and the two loop switches of new windows
// ("defaultVol", "defaultLoop", "defaultLoopBIFF"), and whether the player windows show their
// waveform ("showWaveform", which open windows follow at once). It is the one writer of these
// settings; each change is stored at once. Built from resources/layouts/Preferences.ui.

#include <QWidget>

#include <memory>

namespace Ui {
class Preferences;
}

class PreferencesWindow : public QWidget {
    Q_OBJECT

public:
    explicit PreferencesWindow(QWidget *parent = nullptr);
    ~PreferencesWindow() override;

    // The controls show the settings as they are now (the user's, else the registered defaults).
    void readSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showVolume(double volume);

    std::unique_ptr<Ui::Preferences> _form;
};
