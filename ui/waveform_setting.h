#pragma once

// Whether the player windows show their waveform view: the setting "showWaveform", a number read
// as a switch (0 hides the view, giving the small window of old; registered as 1 in
// resources/defaults.plist, and shown without any value). The preferences window changes it
// here, and every open window follows at once.

#include <QObject>

class WaveformSetting : public QObject {
    Q_OBJECT

public:
    static WaveformSetting &shared();

    bool shown() const;
    // Stores 1 or 0 and tells the windows, when it changes.
    void setShown(bool shown);

signals:
    void shownChanged(bool shown);

private:
    WaveformSetting() = default;
};
