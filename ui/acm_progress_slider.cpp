#include "ui/acm_progress_slider.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

ACMProgressSlider::ACMProgressSlider(QWidget *parent)
    : QWidget(parent), _cell(std::make_unique<ACMProgressSliderCell>()) {
    _cell->setControlView(this);
    _cell->setAction([this] { emit positionChosen(); });
    // Reached by Tab only: a click seeks without taking the focus from a text field.
    setFocusPolicy(_cell->showsFirstResponder() ? Qt::TabFocus : Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ACMProgressSlider::~ACMProgressSlider() = default;

void ACMProgressSlider::setNeedsDisplay() {
    update();
}

QSize ACMProgressSlider::sizeHint() const {
    return {200, 12};
}

QSize ACMProgressSlider::minimumSizeHint() const {
    return {40, 12};
}

void ACMProgressSlider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    _cell->drawInteriorWithFrame(rect(), this, painter);
    if (hasFocus() && _cell->showsFirstResponder()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void ACMProgressSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || _mouseDown) return QWidget::mousePressEvent(event);
    _mouseDown = true;
    _lastPoint = event->position();
    _cell->startTrackingAt(_lastPoint, this);
}

void ACMProgressSlider::mouseMoveEvent(QMouseEvent *event) {
    if (!_mouseDown) return QWidget::mouseMoveEvent(event);
    const QPointF point = event->position();
    _cell->continueTracking(_lastPoint, point, this);
    _lastPoint = point;
}

void ACMProgressSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_mouseDown) return QWidget::mouseReleaseEvent(event);
    _mouseDown = false;
    const QPointF point = event->position();
    const QPointF last = _lastPoint;
    _lastPoint = point;
    _cell->stopTracking(last, point, this, true);
}

void ACMProgressSlider::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
}

void ACMProgressSlider::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}
