#include "ui/waveform_view.h"

#include "playback/peaks.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Frames of peaks in, over all the parts; and whether all of them are.
uint64_t framesIn(const waveform::Layout &layout, bool *finished = nullptr) {
    uint64_t known = 0;
    bool all = true;
    for (const waveform::Layout::Part &part : layout.parts) {
        known += part.peaks->framesKnown();
        all &= part.peaks->finished();
    }
    if (finished) *finished = all;
    return known;
}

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
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _peaksComing.setInterval(100);
    connect(&_peaksComing, &QTimer::timeout, this, &WaveformView::refresh);
}

QSize WaveformView::sizeHint() const {
    return {400, 64};
}

QSize WaveformView::minimumSizeHint() const {
    return {40, 24};
}

void WaveformView::setRenderer(const ACMRenderer *renderer) {
    _renderer = renderer;
    _tracking.reset();
    _layout = {};
    _stale = true;
    refresh();
}

bool WaveformView::_pictureChanged(const waveform::Layout &layout) const {
    return _stale || !sameParts(layout, _layout) || framesIn(layout) != _known;
}

void WaveformView::refresh() {
    const waveform::Layout layout = _renderer ? waveform::layoutOf(*_renderer) : waveform::Layout{};
    bool finished = true;
    framesIn(layout, &finished);
    if (finished)
        _peaksComing.stop();
    else if (!_peaksComing.isActive())
        _peaksComing.start();
    if (_pictureChanged(layout)) {
        _stale = true;
        update();
    } else if (layout.played != _layout.played) {
        update();
    }
    _layout = layout;
}

double WaveformView::_fractionAt(QPointF point) const {
    return std::clamp(point.x() / width(), 0.0, 1.0);
}

void WaveformView::paintEvent(QPaintEvent *) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::lround(width() * ratio)),
                       static_cast<int>(std::lround(height() * ratio)));
    if (_stale || _picture.size() != pixels) {
        _picture = waveform::picture(_layout, pixels);
        _picture.setDevicePixelRatio(ratio);
        _known = framesIn(_layout);
        _stale = false;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), _picture);
    // The shade follows the mouse during a drag, as the slider's knob does.
    const int played =
        _tracking ? static_cast<int>(*_tracking * pixels.width())
                  : std::min(waveform::columnOf(_layout.played, _layout.frames, pixels.width()),
                             pixels.width());
    if (played > 0)
        painter.fillRect(QRectF(0, 0, played / ratio, height()), waveform::Style{}.played);
}

void WaveformView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || _tracking) return QWidget::mousePressEvent(event);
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
    _tracking.reset();
    update();
    emit positionChosen(chosen);
}
