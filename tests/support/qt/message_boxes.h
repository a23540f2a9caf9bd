#pragma once

#include <vector>

class QMessageBox;

namespace support {

// The message boxes on screen, in no particular order.
std::vector<QMessageBox *> messageBoxes();

} // namespace support
