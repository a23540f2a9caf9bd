#pragma once

// The rounded pale-yellow panel that the window layouts put behind groups of controls.

#include <QWidget>

class OldYaller : public QWidget {
    Q_OBJECT

public:
    explicit OldYaller(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
