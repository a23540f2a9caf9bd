#pragma once

// The waveform of a document's sound, above its progress slider: the picture of what it plays
// (waveform/waveform.h), sharp at the screen's pixel density, the part before the position
// shaded. The picture is kept until the layout, the peaks that are in, or the size change, so
// showing progress repaints only the shade and nothing is decoded. A click or drag picks a
// position as the progress slider does (the fraction of the full width under the mouse, clamped
// to 0 to 1), reported once, when the button is released.

#include "waveform/waveform.h"

#include <QImage>
#include <QWidget>

#include <optional>

class ACMDocumentCommon;

class WaveformView : public QWidget {
    Q_OBJECT

public:
    explicit WaveformView(QWidget *parent = nullptr);

    // Shows the document's waveform from now on, as its signals tell, shaded as the progress
    // slider shows the position, and hands it the positions chosen as a slider release does.
    void bind(ACMDocumentCommon &document);

    // What it shows. played: it is what plays, so the part before the position is shaded and a
    // click or drag picks a position; else neither.
    void setWaveform(waveform::Layout layout, bool played);
    // The position shown, a fraction of the whole.
    void setPosition(double fraction);

    // The position under the mouse during a drag, else none.
    std::optional<double> trackingValue() const { return _tracking; }
    // The picture as last drawn, in device pixels; for tests.
    const QImage &picture() const { return _picture; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click or drag ended at this position.
    void positionChosen(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double _fractionAt(QPointF point) const;

    waveform::Layout _layout;
    bool _played = false;
    double _position = 0.0;
    uint64_t _known = 0; // frames of the peaks that were in when the picture was drawn
    QImage _picture;
    bool _stale = true;
    std::optional<double> _tracking;
};
