/*
 * Keeps a settled position and a position under the mouse, with _tracking choosing which of them
 * paint shows. Setters ask for a redraw only on a change, and for these two positions only while
 * the changed one is shown. Painting and mouse handling take their geometry from the widget, so
 * setWidget has to come before them; the setters work without one.
 */
#include "ui/acm_progress_slider_cell.h"

#include "ui/acm_progress_slider.h"

#include <QPainter>

namespace {

// NaN counts as 0.0.
double clamped(double v) {
    // Comparisons with NaN are false, so the negated test catches it; v <= 0.0 would let it
    // through.
    return !(v > 0.0) ? 0.0 : (v > 1.0 ? 1.0 : v);
}

QColor black(double alpha) {
    QColor c(Qt::black);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

void fill(QPainter &painter, double x, double y, double w, double h, const QColor &color) {
    painter.fillRect(QRectF(x, y, w, h), color);
}

} // namespace

ACMProgressSliderCell::ACMProgressSliderCell() {
    _setup();
}

void ACMProgressSliderCell::_setup() {
    setDoubleValue(0.0);
    _trackingValue = 0.0;
    _tracking = false;
    setShowsFocus(true);
}

void ACMProgressSliderCell::redisplay() {
    if (_widget) _widget->scheduleRepaint();
}

// Compared after clamping, so that a value out of range set twice redraws only once.
void ACMProgressSliderCell::setDoubleValue(double v) {
    v = clamped(v);
    if (v == _value) return;
    _value = v;
    // During a drag the new value is kept but not shown; the release then overwrites it with the
    // mouse position.
    if (!_tracking) redisplay();
}

void ACMProgressSliderCell::setTrackingValue(double v) {
    v = clamped(v);
    if (v == _trackingValue) return;
    _trackingValue = v;
    if (_tracking) redisplay();
}

void ACMProgressSliderCell::setLoopPct(double p) {
    if (p == _loopPct) return;
    _loopPct = p;
    redisplay();
}

void ACMProgressSliderCell::setEpilogueStartPct(double s, double endPct) {
    if (s == _epilogueStartPct && endPct == _epilogueEndPct) return;
    _epilogueStartPct = s;
    _epilogueEndPct = endPct;
    redisplay();
}

double ACMProgressSliderCell::fractionAt(QPointF point) const {
    const QRectF b = _widget->rect();
    // In a widget 200 wide, x = 50 gives 0.25. A drag past the left edge to x = -20 gives -0.1,
    // which the setters clamp to 0.0.
    return (point.x() - b.x()) / b.width();
}

void ACMProgressSliderCell::mousePressed(QPointF point) {
    _tracking = true;
    setTrackingValue(fractionAt(point));
}

void ACMProgressSliderCell::mouseMoved(QPointF point) {
    setTrackingValue(fractionAt(point));
}

void ACMProgressSliderCell::mouseReleased(QPointF point) {
    _tracking = false;
    const double v = fractionAt(point);
    setTrackingValue(v);
    setDoubleValue(v);
    // Runs last, so that the action finds tracking over and both values at the release position.
    if (_action) _action();
}

void ACMProgressSliderCell::_drawFrameInRect(QPainter &painter, const QRectF &r,
                                             const QColor &color) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    fill(painter, x, y, w, 1, color);
    fill(painter, x, y + h - 1, w, 1, color);
    fill(painter, x, y, 1, h, color);
    fill(painter, x + w - 1, y, 1, h, color);
}

void ACMProgressSliderCell::_drawKnobInRect(QPainter &painter, const QRectF &r,
                                            const QColor &color) {
    // Centres the 7 x 7 knob in r, cut to whole units: a 12 x 12 square gives 2.5, so 2 on each
    // axis.
    const int dx = static_cast<int>(static_cast<float>(r.width() - 7) / 2);
    const int dy = static_cast<int>(static_cast<float>(r.height() - 7) / 2);
    const double kx = r.x() + dx, ky = r.y() + dy;
    // A 7 x 7 diamond, one row at a time from the bottom row up.
    fill(painter, kx + 3, ky + 6, 1, 1, color);
    fill(painter, kx + 2, ky + 5, 3, 1, color);
    fill(painter, kx + 1, ky + 4, 5, 1, color);
    fill(painter, kx, ky + 3, 7, 1, color);
    fill(painter, kx + 1, ky + 2, 5, 1, color);
    fill(painter, kx + 2, ky + 1, 3, 1, color);
    fill(painter, kx + 3, ky, 1, 1, color);
}

void ACMProgressSliderCell::paint(QPainter &painter) const {
    const QRectF b = _widget->rect();
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QColor opaque = black(1.0);
    _drawFrameInRect(painter, QRectF(x, y, w, kBarHeight), opaque);
    const double v = _tracking ? _trackingValue : _value;
    // The knob's square is as wide as the control is high, so it travels w - h and stays inside.
    // At 200 x 12, 0.5 puts its left edge at 94 and 1.0 at 188, ending at 200.
    const double knobX = x + (w - h) * v;
    _drawKnobInRect(painter, QRectF(knobX, y, h, h), opaque);

    // Shading is measured on the full width, not on the knob's travel: a loop point of 0.25 shades
    // 50 of 200 units.
    if (_loopPct != 0.0) fill(painter, x, y, _loopPct * w, kBarHeight, black(0.1));
    if (_epilogueStartPct != _epilogueEndPct)
        fill(painter, x + _epilogueStartPct * w, y, (_epilogueEndPct - _epilogueStartPct) * w,
             kBarHeight, black(0.2));

    // A faint copy of bar and knob, one unit further along both axes.
    const QColor faint = black(0.1);
    // The shifted bottom edge lies at y + 9, so the control must be at least 10 high to show it.
    _drawFrameInRect(painter, QRectF(x + 1, y + 1, w, kBarHeight), faint);
    _drawKnobInRect(painter, QRectF(knobX + 1, y + 1, h, h), faint);
}
