/*
 * Shows the preferences and stores each change as it is made, with no step to confirm it. The
 * controls are filled again each time the window is shown, so they pick up values changed
 * elsewhere in the meantime.
 */
#include "ui/preferences_window.h"

#include "playback/renderer.h"
#include "settings/user_settings.h"
#include "ui/double_slider.h"
#include "ui/waveform_setting.h"

#include "ui_Preferences.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QLocale>
#include <QShortcut>
#include <QSignalBlocker>

#include <cmath>

namespace {

const QString kVolumeKey = QStringLiteral("defaultVol");
const QString kLoopKey = QStringLiteral("defaultLoop");
const QString kLoopBIFFKey = QStringLiteral("defaultLoopBIFF");

// The switches are read as numbers, so they are stored as 0 and 1.
void connectSwitch(QCheckBox *box, const QString &key) {
    // The key is captured by value because the lambda outlives this call; the box as context ends
    // the connection with itself.
    QObject::connect(box, &QCheckBox::toggled, box, [key](bool on) {
        settings::UserSettings::shared().setValue(key, on ? 1 : 0);
    });
}

} // namespace

PreferencesWindow::PreferencesWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), _form(std::make_unique<Ui::Preferences>()) {
    _form->setupUi(this);
    // A panel beside the documents: the application ends with its last document window.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The signal's integer is ignored; the fraction to store comes from doubleValue.
    connect(_form->volumeSlider, &QSlider::valueChanged, this, [this] {
        const double volume = _form->volumeSlider->doubleValue();
        settings::UserSettings::shared().setValue(kVolumeKey, volume);
        showVolume(volume);
    });
    connectSwitch(_form->loopPlaylistsBox, kLoopKey);
    connectSwitch(_form->loopArchiveBox, kLoopBIFFKey);
    connect(_form->showWaveformBox, &QCheckBox::toggled, &WaveformSetting::shared(),
            &WaveformSetting::setShown);
    for (const QKeySequence &keys :
         {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

// Defined here, where Ui::Preferences is complete, as the unique_ptr needs that to delete the
// form.
PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::readSettings() {
    const settings::UserSettings &defaults = settings::UserSettings::shared();
    const double volume = ACMRenderer::clampAmp(defaults.floatValue(kVolumeKey));
    _form->volumeSlider->setDoubleValue(volume);
    // The slider signals only when its value changes, so the text is also set directly for a
    // slider that already stands there.
    showVolume(volume);
    // Each blocker lasts to the end of the function. Without it, filling the box would emit
    // toggled and write back the value just read.
    const QSignalBlocker loop(_form->loopPlaylistsBox);
    // The cast drops the fraction, so a stored 0.5 reads as off and 1 as on.
    _form->loopPlaylistsBox->setChecked(static_cast<int>(defaults.floatValue(kLoopKey)) != 0);
    const QSignalBlocker loopBIFF(_form->loopArchiveBox);
    _form->loopArchiveBox->setChecked(static_cast<int>(defaults.floatValue(kLoopBIFFKey)) != 0);
    const QSignalBlocker waveform(_form->showWaveformBox);
    _form->showWaveformBox->setChecked(WaveformSetting::shared().shown());
}

void PreferencesWindow::showEvent(QShowEvent *event) {
    readSettings();
    QWidget::showEvent(event);
}

void PreferencesWindow::showVolume(double volume) {
    // Rounding matters: 0.29 * 100 comes out just below 29 in binary, and a plain cast would show
    // 28.
    _form->volumeValue->setText(QLocale().toString(static_cast<int>(std::lround(volume * 100))) +
                                QStringLiteral(" %"));
}
