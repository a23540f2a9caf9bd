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
    void setAlternateImage(const QIcon &image);
    const QIcon &alternateImage() const { return _alternateImage; }

private:
    void showImage();

    QIcon _image;
    QIcon _alternateImage;
};
