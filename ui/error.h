#pragma once

#include <QString>

namespace ui {

// A failure reported to the user, such as a document that cannot be read.
struct Error {
    QString domain;
    int code = 0;
    QString localizedDescription;
    QString filePath;
};

} // namespace ui
