#pragma once

// Names that tell files apart, for window titles and Open Recent: a file's name, and for files
// that share their name, after it as many of the folders it lies in as it takes to tell it from
// the others ("Sounds.bif — game1/data", "Sounds.bif — game2/data").

#include <QStringList>

namespace ui {

// One name for each of the absolute paths, in their order.
QStringList distinctNames(const QStringList &paths);

} // namespace ui
