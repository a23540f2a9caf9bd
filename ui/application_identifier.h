#pragma once

#include <QString>

namespace ui {

// The application's reverse-domain identifier: the domain of the errors it reports itself (an
// archive without sounds), and the name its desktop entry and settings can go by.
inline const QString kApplicationIdentifier = QStringLiteral("org.skaldwick.Skaldwick");

} // namespace ui
