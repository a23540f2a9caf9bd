#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// Fills a localized format whose arguments are written "%@": each one takes the next argument
// in order ("%%" is a percent sign). Missing arguments leave "%@" as it is.
QString stringWithFormat(const QString &format, const QStringList &arguments);

} // namespace ui
