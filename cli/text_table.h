#pragma once

// A table as the commands print it: columns two spaces apart, each as wide as its widest cell,
// the last one (a text of any length) as it is.

#include <QString>

#include <vector>

namespace cli {

enum class Align { Left, Right };

// rows[0] holds the titles; align has one entry per column but the last.
QString textTable(const std::vector<std::vector<QString>> &rows, const std::vector<Align> &align);

} // namespace cli
