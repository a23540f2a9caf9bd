#include "ui/acm_document_common.h"

#include "base/log.h"
#include "bundle/resources.h"
#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "settings/user_settings.h"
#include "ui/acm_progress_slider.h"
#include "ui/document_controller.h"
#include "ui/double_slider.h"
#include "ui/image_button.h"
#include "ui/string_format.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {

QIcon loadImage(const char *name) {
    const QString path = bundle::resourcePath(QString::fromLatin1(name), "svg", "images");
    if (path.isNull()) base::log("WARNING: no image named %s", name);
    return QIcon(path);
}

} // namespace

ACMDocumentCommon::ACMDocumentCommon() = default;

ACMDocumentCommon::~ACMDocumentCommon() {
    // A sheet still open ends (as cancelled) while this document is whole.
    delete _savePanel.data();
}

const ACMDocumentCommon::ButtonImages &ACMDocumentCommon::buttonImages() {
    static const ButtonImages *images = new ButtonImages{
        loadImage("play"), loadImage("play_blue"), loadImage("pause"), loadImage("pause_blue")};
    return *images;
}

bool ACMDocumentCommon::playing() const {
    return _renderer && !_closing && _renderer->playing();
}

void ACMDocumentCommon::connectLayout(QWidget *content) {
    ui::Document::connectLayout(content);
    _docWindow = window();
    _startStopButton = outlet<ImageButton>(content, "startStopButton");
    _loopButton = outlet<QAbstractButton>(content, "loopButton");
    _ampSlider = outlet<DoubleSlider>(content, "ampSlider");
    _ampLoButton = outlet<QAbstractButton>(content, "ampLoButton");
    _ampHiButton = outlet<QAbstractButton>(content, "ampHiButton");
    _timeButton = outlet<QAbstractButton>(content, "timeButton");
    _progress = outlet<ACMProgressSlider>(content, "progress");

    auto button = [this](QAbstractButton *control, void (ACMDocumentCommon::*action)(QObject *)) {
        if (control)
            connect(control, &QAbstractButton::clicked, this,
                    [this, control, action] { (this->*action)(control); });
    };
    button(_startStopButton, &ACMDocumentCommon::startStop);
    button(outlet<QAbstractButton>(content, "rewindButton"), &ACMDocumentCommon::rewind);
    button(_loopButton, &ACMDocumentCommon::setLoop);
    button(_ampLoButton, &ACMDocumentCommon::setAmpLo);
    button(_ampHiButton, &ACMDocumentCommon::setAmpHi);
    button(_timeButton, &ACMDocumentCommon::toggleTimeDisplay);
    // Set by a click or from code (the epilogue button turns looping off).
    if (_loopButton)
        connect(_loopButton, &QAbstractButton::toggled, this, &ACMDocumentCommon::transportChanged);
    if (_ampSlider)
        connect(_ampSlider, &QAbstractSlider::valueChanged, this, [this] { setAmp(_ampSlider); });
    if (_progress) _progress->setAction([this] { setProgress(_progress); });
}

void ACMDocumentCommon::windowControllerDidLoadNib(ACMWindow *windowController) {
    ui::Document::windowControllerDidLoadNib(windowController);
    showPlayImages();
    Parlandi::sharedParlandi().localizeWindow(window());
    const float v = settings::UserSettings::shared().floatValue("defaultVol");
    if (_renderer) _renderer->setAmp(static_cast<double>(v));
    if (_ampSlider) _ampSlider->setDoubleValue(v);
}

void ACMDocumentCommon::showPlayImages() {
    if (!_startStopButton) return;
    _startStopButton->setImage(buttonImages().play);
    _startStopButton->setAlternateImage(buttonImages().playBlue);
}

void ACMDocumentCommon::showPauseImages() {
    if (!_startStopButton) return;
    _startStopButton->setImage(buttonImages().pause);
    _startStopButton->setAlternateImage(buttonImages().pauseBlue);
}

void ACMDocumentCommon::startStop(QObject *) {
    if (_renderer && _renderer->playing()) {
        _renderer->stop();
        showPlayImages();
        _resumeOther();
    } else {
        _suspendOthers();
        if (_renderer) _renderer->start();
        showPauseImages();
    }
    emit transportChanged();
}

void ACMDocumentCommon::rewind(QObject *) {
    goToPct(0.0);
}

void ACMDocumentCommon::goToPct(double pct) {
    pct = std::clamp(pct, 0.0, 1.0);
    if (_renderer) _renderer->gotoPct(pct);
    if (_progress) _progress->setDoubleValue(pct);
    _updateTimeDisplay();
    emit positionJumped();
}

void ACMDocumentCommon::setAmp(QObject *) {
    if (_renderer && _ampSlider) _renderer->setAmp(static_cast<double>(_ampSlider->floatValue()));
    emit transportChanged();
}

void ACMDocumentCommon::setAmpLo(QObject *) {
    setVolume(0.0);
}

void ACMDocumentCommon::setAmpHi(QObject *) {
    setVolume(1.0);
}

double ACMDocumentCommon::volume() const {
    return _ampSlider ? _ampSlider->doubleValue() : _renderer ? _renderer->amp() : 0.0;
}

void ACMDocumentCommon::setVolume(double volume) {
    if (std::isnan(volume)) return;
    volume = std::clamp(volume, 0.0, 1.0);
    if (_ampSlider) _ampSlider->setDoubleValue(volume);
    if (_renderer) _renderer->setAmp(volume);
    emit transportChanged();
}

bool ACMDocumentCommon::loops() const {
    return _loopButton && _loopButton->isChecked();
}

void ACMDocumentCommon::setLoops(bool loops) {
    if (_loopButton && _loopButton->isChecked() != loops) _loopButton->click();
}

void ACMDocumentCommon::setRenderer(std::unique_ptr<ACMRenderer> renderer) {
    static uint64_t numbers = 0;
    _renderer = std::move(renderer);
    _soundNumber = _renderer ? ++numbers : 0;
    emit transportChanged();
}

void ACMDocumentCommon::toggleTimeDisplay(QObject *) {
    _showTimeLeft = !_showTimeLeft;
    _updateTimeDisplay();
}

void ACMDocumentCommon::setProgress(QObject *) {
    if (!_renderer) return;
    _renderer->stop();
    _renderer->gotoPct(_progress ? _progress->trackingValue() : 0.0);
    _renderer->start();
    emit positionJumped();
    emit transportChanged();
}

void ACMDocumentCommon::setLoop(QObject *) {
    if (_renderer) _renderer->setDoesLoop(_loopButton && _loopButton->isChecked());
    if (_progress) _progress->setLoopPct(_renderer ? _renderer->loopPct() : 0.0);
}

void ACMDocumentCommon::_updateTimeDisplay() {
    const double p = _renderer ? _renderer->pct() : 0.0;
    const double s = _renderer ? _renderer->seconds() : 0.0;
    const double f = _showTimeLeft ? 1.0 - p : p;
    const double t = s * f;
    const auto hours = static_cast<int32_t>(t / 3600);
    const auto minutes = static_cast<int32_t>(t / 60) % 60;
    const auto secs = static_cast<int32_t>(t) % 60;
    if (_timeButton)
        _timeButton->setText(
            QString::asprintf("%s%d:%02d:%02d", _showTimeLeft ? "-" : "", hours, minutes, secs));
}

void ACMDocumentCommon::acmProgress(ACMRenderer *) {
    // A report that arrives once the renderer has stopped is stale: after the end of play it
    // would move the slider to the rewound start instead of leaving the last position shown.
    if (!_renderer || !_progress || _closing || !_renderer->playing()) return;
    _progress->setDoubleValue(_renderer->pct());
    _updateTimeDisplay();
}

void ACMDocumentCommon::acmDidFinishPlaying(ACMRenderer *) {
    if (_renderer) {
        _renderer->stop();
        _renderer->gotoPct(0.0);
    }
    showPlayImages();
    emit positionJumped();
    emit transportChanged();
}

void ACMDocumentCommon::suspend() {
    if (!_renderer || !_renderer->playing()) return;
    _renderer->stop();
    _suspendedInBackground = true;
    emit transportChanged();
}

void ACMDocumentCommon::resume() {
    if (!_suspendedInBackground) return;
    if (_renderer) _renderer->start();
    _suspendedInBackground = false;
    emit transportChanged();
}

void ACMDocumentCommon::_suspendOthers() {
    for (ui::Document *document : ui::DocumentController::shared().documents()) {
        if (document == this || typeid(*document) != typeid(*this)) continue;
        static_cast<ACMDocumentCommon *>(document)->suspend();
    }
}

void ACMDocumentCommon::_resumeOther() {
    for (ui::Document *document : ui::DocumentController::shared().documents()) {
        if (document == this || typeid(*document) != typeid(*this)) continue;
        auto *other = static_cast<ACMDocumentCommon *>(document);
        if (!other->isSuspended()) continue;
        other->resume();
        return;
    }
}

void ACMDocumentCommon::windowDidBecomeMain(ACMWindow *) {
    if ((_renderer && _renderer->playing()) || isSuspended()) _suspendOthers();
    resume();
}

void ACMDocumentCommon::windowWillClose(ACMWindow *) {
    _closing = true;
    if (!_renderer) return;
    _renderer->setDelegate(nullptr);
    _renderer->stop();
    emit transportChanged();
}

void ACMDocumentCommon::windowDidReceiveSpace(QObject *sender) {
    startStop(sender);
}

void ACMDocumentCommon::exportAIFF(QObject *) {
    _savePanel = ui::DocumentController::shared().filePanels().beginSaveSheet(
        {_docWindow,
         Parlandi::sharedParlandi().copyLocalizedTitle("__EXPORT_TITLE__"),
         {},
         AIFFFilename(),
         QStringLiteral("aiff"),
         {QStringLiteral("acm")}},
        [this](const ui::PanelAnswer &panel) {
            aiffExportDidEnd(panel, panel.returnCode, nullptr);
        });
}

void ACMDocumentCommon::aiffExportDidEnd(const ui::PanelAnswer &panel, int returnCode, void *) {
    if (returnCode != 1 || panel.paths.isEmpty()) return;
    const QString path = panel.paths.first();
    base::Status result;
    {
        // Gone, with its sources, before anything is shown.
        ACMRenderer::Made r = copyRendererForAIFFExport();
        // A name ending in .acm asks for the games' own format; every other one gets AIFF.
        const bool acm = QFileInfo(path).suffix().compare(u"acm", Qt::CaseInsensitive) == 0;
        if (!r)
            result = r.failure();
        else if (acm)
            result = r->exportTo(file_names::toBytes(path), ExportFormat::ACM);
        else
            // The sheet offers the games' own format too, which holds longer sounds.
            result =
                r->exportTo(file_names::toBytes(path), ExportFormat::AIFF, {ExportFormat::ACM});
    }
    if (result) return;

    Parlandi &parlandi = Parlandi::sharedParlandi();
    auto *box =
        new QMessageBox(QMessageBox::Warning, parlandi.appName(),
                        ui::stringWithFormat(parlandi.copyLocalizedTitle("__EXPORT_FAILED__"),
                                             {QFileInfo(path).fileName()}),
                        QMessageBox::Ok, _docWindow);
    box->setInformativeText(ui::reasonText(result.failure(), path));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

ACMRenderer::Made ACMDocumentCommon::copyRendererForAIFFExport() {
    if (!_renderer) return base::Failure("there is no sound to export");
    return _renderer->copy();
}

QString ACMDocumentCommon::AIFFFilename() {
    QString name = QFileInfo(filePath()).fileName();
    // Only a dot after the first character starts an extension (".hidden" has none).
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    return name + QStringLiteral(".aiff");
}

bool ACMDocumentCommon::respondsToCommand(ui::MenuCommand command) const {
    switch (command) {
    case ui::MenuCommand::StartStop:
    case ui::MenuCommand::Rewind:
    case ui::MenuCommand::Loop:
    case ui::MenuCommand::ExportAIFF:
        return true;
    default:
        return ui::Document::respondsToCommand(command);
    }
}

void ACMDocumentCommon::performCommand(ui::MenuCommand command, QObject *sender) {
    switch (command) {
    case ui::MenuCommand::StartStop:
        startStop(sender);
        break;
    case ui::MenuCommand::Rewind:
        rewind(sender);
        break;
    case ui::MenuCommand::Loop:
        if (_loopButton) _loopButton->click();
        break;
    case ui::MenuCommand::ExportAIFF:
        exportAIFF(sender);
        break;
    default:
        ui::Document::performCommand(command, sender);
    }
}
