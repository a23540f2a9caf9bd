#pragma once

// A push button that shows an image, and its alternate image while it is held down.

#include <QIcon>
#include <QToolButton>

class ImageButton : public QToolButton {
    Q_OBJECT

public:
    explicit ImageButton(QWidget *parent = nullptr);

    void setImage(const QIcon &image);
    const QIcon &image() const { return _image; }
    void setPressedImage(const QIcon &image);
    const QIcon &pressedImage() const { return _pressedImage; }

private:
    void showImage();

    QIcon _image;
    QIcon _pressedImage;
};
