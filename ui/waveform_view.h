#pragma once

// The waveform of a document's sound, above its progress slider: the picture of what the renderer
// plays (waveform/waveform.h), sharp at the screen's pixel density, with the played part shaded.
// The picture is kept until the layout, the peaks that are in, or the size change, so showing
// progress repaints only the shade and nothing is decoded. A click or drag picks a position as
// the progress slider does (the fraction of the full width under the mouse, clamped to 0 to 1),
// reported once, when the button is released.

#include "waveform/waveform.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>

class WaveformView : public QWidget {
    Q_OBJECT

public:
    explicit WaveformView(QWidget *parent = nullptr);

    // The renderer shown, or none; not owned, and cleared before it goes.
    void setRenderer(const ACMRenderer *renderer);
    // Reads the renderer again (its position, ending, loop point and the peaks that came in) and
    // repaints what changed; the documents call it with their progress and state changes. While
    // the peaks are coming in, the view also looks a few times a second by itself.
    void refresh();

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
    // Whether the picture drawn from the layout would differ from the one kept.
    bool _pictureChanged(const waveform::Layout &layout) const;

    const ACMRenderer *_renderer = nullptr;
    waveform::Layout _layout;
    uint64_t _known = 0; // frames of the peaks that were in when the picture was drawn
    QImage _picture;
    bool _stale = true;
    std::optional<double> _tracking;
    QTimer _peaksComing;
};
