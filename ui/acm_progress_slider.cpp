/*
 * Passes mouse input and painting to the cell, keeping for itself only whether a left press is in
 * progress. Moves and the release reach the cell only after such a press. On release the cell
 * settles its position before it runs the action set in the constructor, so a slot on
 * positionChosen already reads the new value.
 */
#include "ui/acm_progress_slider.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

ACMProgressSlider::ACMProgressSlider(QWidget *parent)
    : QWidget(parent), _cell(std::make_unique<ACMProgressSliderCell>()) {
    _cell->setWidget(this);
    _cell->setAction([this] { emit positionChosen(); });
    // Reached by Tab only: a click seeks without taking the focus from a text field.
    setFocusPolicy(_cell->showsFocus() ? Qt::TabFocus : Qt::NoFocus);
    // Only the width grows; the height stays at the 12 of sizeHint, which holds the 9 high bar and
    // its shadow one unit lower.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ACMProgressSlider::~ACMProgressSlider() = default;

void ACMProgressSlider::scheduleRepaint() {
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
    _cell->paint(painter);
    if (hasFocus() && _cell->showsFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void ACMProgressSlider::mousePressEvent(QMouseEvent *event) {
    // A further left press during a drag does not restart it, and other buttons get QWidget's
    // default handling.
    if (event->button() != Qt::LeftButton || _mouseDown) return QWidget::mousePressEvent(event);
    _mouseDown = true;
    _cell->mousePressed(event->position());
}

void ACMProgressSlider::mouseMoveEvent(QMouseEvent *event) {
    if (!_mouseDown) return QWidget::mouseMoveEvent(event);
    _cell->mouseMoved(event->position());
}

void ACMProgressSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_mouseDown) return QWidget::mouseReleaseEvent(event);
    _mouseDown = false;
    _cell->mouseReleased(event->position());
}

void ACMProgressSlider::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
}

void ACMProgressSlider::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}
