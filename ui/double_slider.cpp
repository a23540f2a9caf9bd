/*
 * Maps the slider's whole positions 0 to 1000 onto 0.0 to 1.0, keeping the value separately from
 * the position.
 */
#include "ui/double_slider.h"

#include <QSignalBlocker>

#include <cmath>

DoubleSlider::DoubleSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, kSteps);
    setSingleStep(kSteps / 50);
    setPageStep(kSteps / 10);
    // Connected first, so every other receiver already reads the new value.
    connect(this, &QSlider::valueChanged, this,
            [this](int position) { _value = static_cast<double>(position) / kSteps; });
}

void DoubleSlider::setDoubleValue(double v) {
    _value = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    // Blocking also silences the constructor's own handler, which would replace the exact value by
    // the rounded one: 0.12345 moves the slider to 123 but stays 0.12345, not 0.123.
    const QSignalBlocker block(this);
    setValue(static_cast<int>(std::lround(_value * kSteps)));
}
