/*
 * Finds message boxes by filtering the application's top-level widgets, leaving out hidden ones
 * that still exist; the caller does not own the results.
 */
#include "tests/support/qt/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace support {

std::vector<QMessageBox *> messageBoxes() {
    std::vector<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

} // namespace support
