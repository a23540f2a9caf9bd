/*
 * Draws a waveform picture with the played part shaded over it and turns a mouse drag into one
 * chosen position. bind feeds the document's layout and position in through setWaveform and
 * setPosition, which note what changed and ask for a repaint; paintEvent rebuilds the picture only
 * when it is stale or the size differs. During a drag _tracking holds the fraction under the mouse
 * and takes the place of _position in the shade.
 */
#include "ui/waveform_view.h"

#include "playback/peaks.h"
#include "ui/acm_document_common.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Frames of peaks in, over all the parts.
uint64_t framesIn(const waveform::Layout &layout) {
    uint64_t known = 0;
    for (const waveform::Layout::Part &part : layout.parts) known += part.peaks->framesKnown();
    return known;
}

// Peaks are compared by pointer, so two layouts over the same growing peaks count as equal; the
// played count is ignored.
bool sameParts(const waveform::Layout &a, const waveform::Layout &b) {
    if (a.frames != b.frames || a.loopFrame != b.loopFrame || a.parts.size() != b.parts.size())
        return false;
    for (size_t i = 0; i < a.parts.size(); ++i)
        if (a.parts[i].peaks != b.parts[i].peaks || a.parts[i].ending != b.parts[i].ending)
            return false;
    return true;
}

} // namespace

WaveformView::WaveformView(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WaveformView::sizeHint() const {
    return {400, 64};
}

QSize WaveformView::minimumSizeHint() const {
    return {40, 64};
}

void WaveformView::bind(ACMDocumentCommon &document) {
    ACMDocumentCommon *doc = &document;
    auto show = [this, doc] { setWaveform(doc->waveformLayout(), doc->waveformIsPlayed()); };
    show();
    connect(doc, &ACMDocumentCommon::waveformChanged, this, show);
    // The ending and the loop point are drawn too.
    connect(doc, &ACMDocumentCommon::epilogueRangeChanged, this, show);
    connect(doc, &ACMDocumentCommon::loopMarkChanged, this, show);
    connect(doc, &ACMDocumentCommon::positionShown, this, &WaveformView::setPosition);
    connect(this, &WaveformView::positionChosen, doc, &ACMDocumentCommon::setProgress);
}

void WaveformView::setWaveform(waveform::Layout layout, bool played) {
    // Peaks grow behind an unchanged pointer, so the frame count at the last drawing is what shows
    // that more came in.
    if (_stale || !sameParts(layout, _layout) || framesIn(layout) != _known) {
        _stale = true;
        update();
    }
    if (played != _played) {
        // A drag under way ends here, and its release then chooses nothing.
        if (!played) _tracking.reset();
        update();
    }
    _layout = std::move(layout);
    _played = played;
}

void WaveformView::setPosition(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == _position) return;
    _position = fraction;
    if (_played && !_tracking) update();
}

double WaveformView::_fractionAt(QPointF point) const {
    return std::clamp(point.x() / width(), 0.0, 1.0);
}

void WaveformView::paintEvent(QPaintEvent *) {
    const qreal ratio = devicePixelRatioF();
    // In device pixels: 400 by 64 at ratio 1.5 gives 600 by 96, so a move to a screen of another
    // density also rebuilds the picture.
    const QSize pixels(static_cast<int>(std::lround(width() * ratio)),
                       static_cast<int>(std::lround(height() * ratio)));
    if (_stale || _picture.size() != pixels) {
        // Counted first: peaks that come in while it draws are told again.
        _known = framesIn(_layout);
        _picture = waveform::picture(_layout, pixels);
        _picture.setDevicePixelRatio(ratio);
        _stale = false;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), _picture);
    if (!_played) return;
    // The shade follows the mouse during a drag, as the slider's knob does; whole device pixels.
    const int shaded = static_cast<int>(_tracking.value_or(_position) * pixels.width());
    // Half of 600 device pixels shades 300 of them, painted as 200 units at ratio 1.5.
    if (shaded > 0)
        painter.fillRect(QRectF(0, 0, shaded / ratio, height()), waveform::Style{}.played);
}

void WaveformView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_played || _tracking)
        return QWidget::mousePressEvent(event);
    _tracking = _fractionAt(event->position());
    update();
}

void WaveformView::mouseMoveEvent(QMouseEvent *event) {
    if (!_tracking) return QWidget::mouseMoveEvent(event);
    _tracking = _fractionAt(event->position());
    update();
}

void WaveformView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_tracking) return QWidget::mouseReleaseEvent(event);
    const double chosen = _fractionAt(event->position());
    // Cleared before the signal, so that a setPosition called in answer repaints the shade.
    _tracking.reset();
    update();
    emit positionChosen(chosen);
}
