/*
 * Paints an antialiased rounded rectangle, filled and outlined, across the widget.
 */
#include "ui/old_yaller.h"

#include <QPainter>
#include <QPainterPath>

OldYaller::OldYaller(QWidget *parent) : QWidget(parent) {}

void OldYaller::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by 1 because the outline is centred on the path and would otherwise be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(1.0, 1.0, -1.0, -1.0), 4.0, 4.0);
    painter.fillPath(path, QColor::fromRgbF(0.94f, 0.98f, 0.79f, 1.0f));
    painter.strokePath(path, QPen(QColor::fromRgbF(0.2f, 0.3f, 0.1f, 1.0f), 1.0));
}
