#pragma once

// The state, drawing and mouse tracking of the position bar. Positions are fractions of the whole
// playing length (0.0 to 1.0), although some names speak of percent. The widget that shows it,
// ACMProgressSlider, only forwards to this object.

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>

class ACMProgressSlider;
class QPainter;

class ACMProgressSliderCell {
public:
    ACMProgressSliderCell();

    // The widget that is redrawn when the state changes, and whose bounds give the geometry.
    void setWidget(ACMProgressSlider *widget) { _widget = widget; }
    ACMProgressSlider *widget() const { return _widget; }

    // The position shown while the user is not dragging; clamped to [0, 1]. Does not redraw
    // during a drag, so progress reports do not move the knob away from the mouse.
    void setDoubleValue(double v);
    double doubleValue() const { return _value; }
    // The position under the mouse during a drag; clamped to [0, 1].
    void setTrackingValue(double v);
    double trackingValue() const { return _trackingValue; }
    // The loop point; 0.0 draws no loop mark. Not clamped.
    void setLoopPct(double p);
    double loopPct() const { return _loopPct; }
    // The epilogue range; equal ends draw none. Not clamped.
    void setEpilogueStartPct(double s, double endPct);
    double epilogueStartPct() const { return _epilogueStartPct; }
    double epilogueEndPct() const { return _epilogueEndPct; }
    bool isTracking() const { return _tracking; }

    // Whether the control shows a focus frame while it has keyboard focus.
    void setShowsFocus(bool shows) { _showsFocus = shows; }
    bool showsFocus() const { return _showsFocus; }

    // The target's action, run once per click or drag, when the mouse button is released.
    void setAction(std::function<void()> action) { _action = std::move(action); }

    // The mouse, points in the widget's coordinates: a press starts tracking, the release ends it
    // and runs the action. A point maps to the fraction of the widget's full width at which it
    // lies.
    void mousePressed(QPointF point);
    void mouseMoved(QPointF point);
    void mouseReleased(QPointF point);

    // Rectangle fills only; the geometry comes from the widget's bounds.
    void paint(QPainter &painter) const;

    // The height of the bar, whatever the control's height.
    static constexpr double kBarHeight = 9.0;

private:
    void _setup();
    void redisplay();
    double fractionAt(QPointF point) const;
    static void _drawFrameInRect(QPainter &painter, const QRectF &r, const QColor &color);
    static void _drawKnobInRect(QPainter &painter, const QRectF &r, const QColor &color);

    double _value = 0.0;
    double _trackingValue = 0.0;
    double _loopPct = 0.0;
    double _epilogueStartPct = 0.0;
    double _epilogueEndPct = 0.0;
    bool _tracking = false;

    bool _showsFocus = false;
    ACMProgressSlider *_widget = nullptr;
    std::function<void()> _action;
};
