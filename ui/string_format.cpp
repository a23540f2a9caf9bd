/*
 * Fills each %@ with the next argument and turns %% into %, in one pass, so markers inside an
 * argument are not expanded.
 */
#include "ui/string_format.h"

namespace ui {

QString stringWithFormat(const QString &format, const QStringList &arguments) {
    QString out;
    out.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'%' && i + 1 < format.size()) {
            const QChar d = format[i + 1];
            if (d == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            // Without an argument left the marker stays: "%@ of %@" with only "3" gives "3 of %@".
            if (d == u'@' && next < arguments.size()) {
                out += arguments[next++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace ui
