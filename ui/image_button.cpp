/*
 * Keeps a tool button's icon in step with its state: each press, release or newly set image
 * chooses the icon again.
 */
#include "ui/image_button.h"

ImageButton::ImageButton(QWidget *parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    connect(this, &QToolButton::pressed, this, &ImageButton::showImage);
    connect(this, &QToolButton::released, this, &ImageButton::showImage);
}

void ImageButton::setImage(const QIcon &image) {
    _image = image;
    showImage();
}

void ImageButton::setPressedImage(const QIcon &image) {
    _pressedImage = image;
    showImage();
}

void ImageButton::showImage() {
    // Without a pressed image, the normal one stays while held down.
    setIcon(isDown() && !_pressedImage.isNull() ? _pressedImage : _image);
}
