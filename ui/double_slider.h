#pragma once

// A horizontal slider over 0.0 to 1.0. Setting its value from code keeps the exact number and
// sends no signal; a change by the user sends valueChanged, after which the value is the
// slider's position (in steps of 1/1000).

#include <QSlider>

class DoubleSlider : public QSlider {
    Q_OBJECT

public:
    explicit DoubleSlider(QWidget *parent = nullptr);

    double doubleValue() const { return _value; }
    float floatValue() const { return static_cast<float>(_value); }
    // Clamped to [0, 1].
    void setDoubleValue(double v);

    static constexpr int kSteps = 1000;

private:
    double _value = 0.0;
};
