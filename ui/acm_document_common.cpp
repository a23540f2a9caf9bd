/*
 * Drives one renderer for a document and reports each change as a signal. User actions go to the
 * renderer first and are announced afterwards; progress and end of play come back through the
 * delegate calls. Documents of the same class share playback: starting one suspends the others,
 * stopping it resumes one of them. The renderer may be absent, so the methods test for it, and
 * _closing silences progress reports once closing has begun.
 */
#include "ui/acm_document_common.h"

#include "file_names/file_names.h"
#include "playback/export_format.h"
#include "playback/peaks.h"
#include "settings/user_settings.h"
#include "ui/document_controller.h"
#include "ui/error.h"

#include <QFileInfo>

#include <algorithm>

ACMDocumentCommon::ACMDocumentCommon()
    : _volume(ACMRenderer::clampAmp(
          static_cast<double>(settings::UserSettings::shared().floatValue("defaultVol")))) {}

ACMDocumentCommon::~ACMDocumentCommon() {
    // The pass may still be telling, and would tell a document half gone.
    if (_renderer) _renderer->setPeaksNews({});
}

bool ACMDocumentCommon::playing() const {
    return _renderer && !_closing && _renderer->playing();
}

void ACMDocumentCommon::setShowsPause(bool pause) {
    _showsPause = pause;
    emit showsPauseChanged(pause);
}

// Others are suspended before this one starts, so that two sounds do not overlap; stopping here
// hands playback back to one that was suspended.
void ACMDocumentCommon::startStop() {
    if (_renderer && _renderer->playing()) {
        _renderer->stop();
        showPlayImages();
        _resumeOther();
    } else {
        _suspendOthers();
        // With nothing to play the button still shows pause; a renderer that cannot start
        // shows play, and the state line says why.
        setShowsPause(!_renderer || _startRenderer());
    }
    emit transportChanged();
}

void ACMDocumentCommon::rewind() {
    goToPct(0.0);
}

// Shows the clamped request itself, so 1.7 is shown as 1.0, even when there is no renderer to
// seek.
void ACMDocumentCommon::goToPct(double pct) {
    pct = std::clamp(pct, 0.0, 1.0);
    if (_renderer) _renderer->gotoPct(pct);
    emit positionShown(pct);
    _updateTimeDisplay();
    emit positionJumped();
}

// Stores the slider's value unclamped, unlike setVolume(), and narrows it to float for the
// renderer, as setRenderer() does for a new one.
void ACMDocumentCommon::setAmp(double sliderValue) {
    _volume = sliderValue;
    if (_renderer) _renderer->setAmp(static_cast<double>(static_cast<float>(sliderValue)));
    emit volumeChanged(_volume);
    emit transportChanged();
}

void ACMDocumentCommon::setAmpLo() {
    setVolume(0.0);
}

void ACMDocumentCommon::setAmpHi() {
    setVolume(1.0);
}

void ACMDocumentCommon::setVolume(double volume) {
    _volume = ACMRenderer::clampAmp(volume);
    if (_renderer) _renderer->setAmp(_volume);
    emit volumeChanged(_volume);
    emit transportChanged();
}

void ACMDocumentCommon::setLoop(bool loops) {
    setLoopSwitch(loops);
    if (_renderer) _renderer->setDoesLoop(loops);
    // Read back after the switch is set, so the mark reflects the renderer's new looping state;
    // without a renderer it goes to 0.
    setLoopMarkPct(_renderer ? _renderer->loopPct() : 0.0);
}

void ACMDocumentCommon::setLoopSwitch(bool loops) {
    // An unchanged value emits nothing, so a control that answers loopsChanged by setting the same
    // value again cannot start a cycle.
    if (loops == _loops) return;
    _loops = loops;
    emit loopsChanged(loops);
    emit transportChanged();
}

void ACMDocumentCommon::setLoopMarkPct(double pct) {
    _loopMarkPct = pct;
    emit loopMarkChanged(pct);
}

void ACMDocumentCommon::setStateText(const QString &text) {
    _stateText = text;
    emit stateTextChanged(text);
}

void ACMDocumentCommon::noteCanExportChanged() {
    emit canExportChanged(canExport());
}

// The old renderer's peak news is cut off before it is destroyed. The new one takes over the
// document's volume and loop switch before the signals go out, so listeners see it set up. The
// sound number grows with each renderer across all documents and is 0 when there is none.
void ACMDocumentCommon::setRenderer(std::unique_ptr<ACMRenderer> renderer) {
    static uint64_t numbers = 0;
    if (_renderer) _renderer->setPeaksNews({});
    _renderer = std::move(renderer);
    _earlyEndTold = false;
    _soundNumber = _renderer ? ++numbers : 0;
    if (_renderer) {
        _renderer->setDelegate(this);
        _renderer->setAmp(static_cast<double>(static_cast<float>(_volume)));
        _renderer->setDoesLoop(_loops);
        _renderer->setPeaksNews([this] { _peaksNews.post(); });
    }
    noteCanExportChanged();
    emit transportChanged();
    emit waveformChanged();
}

waveform::Layout ACMDocumentCommon::waveformLayout() const {
    return _renderer ? waveform::layoutOf(*_renderer) : waveform::Layout{};
}

// Needs a renderer. A failure is put in the state line here, so callers may ignore the result.
bool ACMDocumentCommon::_startRenderer() {
    const base::Status started = _renderer->start();
    if (!started) setStateText(ui::cannotPlayText(soundTitle(), started.failure()));
    return static_cast<bool>(started);
}

void ACMDocumentCommon::toggleTimeDisplay() {
    _showTimeLeft = !_showTimeLeft;
    _updateTimeDisplay();
}

// Stops, seeks and starts again, so play continues from the new place even if the renderer was
// stopped before; goToPct() only seeks.
void ACMDocumentCommon::setProgress(double pct) {
    if (!_renderer) return;
    _renderer->stop();
    _renderer->gotoPct(pct);
    _startRenderer();
    emit positionJumped();
    emit transportChanged();
}

namespace {

// Hours (not padded), minutes and seconds, each truncated.
QString timeText(double t, const char *prefix = "") {
    // 3725.9 seconds gives 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds: "1:02:05".
    const auto hours = static_cast<int32_t>(t / 3600);
    const auto minutes = static_cast<int32_t>(t / 60) % 60;
    const auto secs = static_cast<int32_t>(t) % 60;
    return QString::asprintf("%s%d:%02d:%02d", prefix, hours, minutes, secs);
}

} // namespace

void ACMDocumentCommon::_updateTimeDisplay() {
    const double p = _renderer ? _renderer->pct() : 0.0;
    const double s = _renderer ? _renderer->seconds() : 0.0;
    // At a quarter of a 200 second sound this gives 50 seconds played, or 150 left, shown as
    // "-0:02:30".
    const double f = _showTimeLeft ? 1.0 - p : p;
    emit timeTextChanged(timeText(s * f, _showTimeLeft ? "-" : ""));
}

// Runs on each progress report and at the end of play, but tells at most one early end per
// renderer: the flag is cleared only in setRenderer(). Entries are searched before endings.
void ACMDocumentCommon::_noteEarlyEnd() {
    if (_earlyEndTold || !_renderer || !_renderer->peaks()) return;
    const playback::PlaylistPeaks &peaks = *_renderer->peaks();
    const double rate = _renderer->rate();
    for (const auto *sounds : {&peaks.entries, &peaks.epilogues})
        for (const std::shared_ptr<playback::Peaks> &sound : *sounds) {
            // readFailure() is a status that is true when reading went well, so only a finished
            // sound with a real failure gets past this line.
            if (!sound || !sound->finished() || sound->readFailure()) continue;
            const base::Failure &why = sound->readFailure().failure();
            const QString name = why.file.empty()
                                     ? soundTitle()
                                     : QFileInfo(file_names::fromBytes(why.file)).fileName();
            _earlyEndTold = true;
            // Frames become seconds through the rate: 661500 known of 1323000 at 22050 Hz reads as
            // ending at 0:00:30 instead of 0:01:00.
            setStateText(
                ui::endsEarlyText(name, timeText(static_cast<double>(sound->framesKnown()) / rate),
                                  timeText(static_cast<double>(sound->frames()) / rate), why));
            return;
        }
}

void ACMDocumentCommon::acmProgress(ACMRenderer *) {
    // A report that arrives once the renderer has stopped is stale: after the end of play it
    // would move the slider to the rewound start instead of leaving the last position shown.
    if (!_renderer || _closing || !_renderer->playing()) return;
    emit positionShown(_renderer->pct());
    _updateTimeDisplay();
    _noteEarlyEnd();
}

// Rewinds the renderer without emitting positionShown, so the last position stays on display.
void ACMDocumentCommon::acmDidFinishPlaying(ACMRenderer *) {
    _noteEarlyEnd();
    if (_renderer) {
        _renderer->stop();
        _renderer->gotoPct(0.0);
    }
    showPlayImages();
    emit positionJumped();
    emit transportChanged();
}

void ACMDocumentCommon::suspend() {
    // Only a playing document is marked as suspended, so resume() does not start one that was
    // already stopped.
    if (!_renderer || !_renderer->playing()) return;
    _renderer->stop();
    _suspendedInBackground = true;
    emit transportChanged();
}

void ACMDocumentCommon::resume() {
    if (!_suspendedInBackground) return;
    if (_renderer) _startRenderer();
    _suspendedInBackground = false;
    emit transportChanged();
}

void ACMDocumentCommon::_suspendOthers() {
    for (ui::Document *document : ui::DocumentController::shared().documents()) {
        // An equal meta-object means the same class as this document, which is what makes the
        // downcast below valid.
        if (document == this || document->metaObject() != metaObject()) continue;
        static_cast<ACMDocumentCommon *>(document)->suspend();
    }
}

void ACMDocumentCommon::_resumeOther() {
    for (ui::Document *document : ui::DocumentController::shared().documents()) {
        if (document == this || document->metaObject() != metaObject()) continue;
        auto *other = static_cast<ACMDocumentCommon *>(document);
        if (!other->isSuspended()) continue;
        other->resume();
        // One is enough: resuming every suspended document would play them over each other.
        return;
    }
}

void ACMDocumentCommon::activated() {
    // Has to come before resume(), which clears the suspended flag tested here and would start
    // this sound while another still plays.
    if ((_renderer && _renderer->playing()) || isSuspended()) _suspendOthers();
    resume();
}

void ACMDocumentCommon::closing() {
    // Set first, so that playing() and acmProgress() already treat the document as closed; the
    // delegate is removed before stop() so that stopping cannot call back into it.
    _closing = true;
    if (!_renderer) return;
    _renderer->setDelegate(nullptr);
    _renderer->stop();
    emit transportChanged();
}

void ACMDocumentCommon::spaceBarReleased() {
    startStop();
}

base::Status ACMDocumentCommon::exportToFile(const QString &path) {
    // Gone, with its sources, before the caller tells anything.
    ACMRenderer::Made r = copyRendererForAIFFExport();
    if (!r) return r.failure();
    const std::string file = file_names::toBytes(path);
    // A path that gives no known format is written as AIFF.
    const ExportFormat format = playback::exportFormatForPath(file).value_or(ExportFormat::AIFF);
    // The dialog offers every format: a sound too long for this one names another that holds it,
    // lossless ones first.
    std::vector<ExportFormat> alternatives;
    // For a FLAC export this leaves WAV, AIFF and ACM, in that order.
    for (ExportFormat other :
         {ExportFormat::FLAC, ExportFormat::WAV, ExportFormat::AIFF, ExportFormat::ACM})
        if (other != format) alternatives.push_back(other);
    return r->exportTo(file, format, alternatives);
}

// Export works on a copy, apart from the renderer that plays.
ACMRenderer::Made ACMDocumentCommon::copyRendererForAIFFExport() {
    if (!_renderer) return base::Failure(ui::message("__NOTHING_TO_EXPORT__"));
    return _renderer->copy();
}

// Only the last extension is replaced: "a.b.acm" becomes "a.b.aiff".
QString ACMDocumentCommon::AIFFFilename() const {
    QString name = QFileInfo(filePath()).fileName();
    // Only a dot after the first character starts an extension (".hidden" has none).
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    return name + QStringLiteral(".aiff");
}
