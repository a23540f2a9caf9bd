/*
 * Keeps no copy of the switch: shown reads the user settings at each call, and setShown stores
 * before it signals.
 */
#include "ui/waveform_setting.h"

#include "settings/user_settings.h"

namespace {

const QString kKey = QStringLiteral("showWaveform");

} // namespace

WaveformSetting &WaveformSetting::shared() {
    static WaveformSetting *setting = new WaveformSetting;
    return *setting;
}

bool WaveformSetting::shown() const {
    const settings::UserSettings &settings = settings::UserSettings::shared();
    // The number is cut to an integer, so 0.5 counts as 0 and hides the view.
    return !settings.value(kKey).isValid() || static_cast<int>(settings.floatValue(kKey)) != 0;
}

void WaveformSetting::setShown(bool shown) {
    if (shown == this->shown()) return;
    settings::UserSettings::shared().setValue(kKey, shown ? 1 : 0);
    emit shownChanged(shown);
}
