#pragma once

// The position bar of every player window: a thin framed bar with a diamond knob, shading before
// the loop point and over the epilogue range. A click or drag picks a new position, reported once
// (positionChosen) when the mouse button is released. The cell holds all state.

#include "ui/acm_progress_slider_cell.h"

#include <QWidget>

#include <memory>

class ACMProgressSlider : public QWidget {
    Q_OBJECT

public:
    explicit ACMProgressSlider(QWidget *parent = nullptr);
    ~ACMProgressSlider() override;

    ACMProgressSliderCell &cell() { return *_cell; }
    const ACMProgressSliderCell &cell() const { return *_cell; }

    double doubleValue() const { return _cell->doubleValue(); }
    void setDoubleValue(double v) { _cell->setDoubleValue(v); }
    double trackingValue() const { return _cell->trackingValue(); }
    void setLoopPct(double p) { _cell->setLoopPct(p); }
    void setEpilogueStartPct(double s, double endPct) { _cell->setEpilogueStartPct(s, endPct); }

    // The cell asks for a redraw through here (the widget's update()).
    virtual void scheduleRepaint();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The mouse button was released after a click or drag: trackingValue() is where.
    void positionChosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Qt grabs the mouse on a press, so the release arrives even outside the widget, and a click
    // in an inactive window reaches the widget at once.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::unique_ptr<ACMProgressSliderCell> _cell;
    bool _mouseDown = false;
};
