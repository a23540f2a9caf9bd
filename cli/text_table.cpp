/*
 * Builds the table in two passes, since no cell can be padded before every row has been measured.
 */
#include "cli/text_table.h"

#include <algorithm>

namespace cli {

QString textTable(const std::vector<std::vector<QString>> &rows, const std::vector<Align> &align) {
    std::vector<qsizetype> widths(align.size());
    for (const std::vector<QString> &row : rows)
        for (size_t c = 0; c < align.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    QString text;
    for (const std::vector<QString> &row : rows) {
        QString line;
        // With widths 4 and 2, left then right, "ab" and "7" become "ab", five spaces, "7" and the
        // two-space gap.
        for (size_t c = 0; c < align.size(); ++c)
            line += (align[c] == Align::Right ? row[c].rightJustified(widths[c])
                                              : row[c].leftJustified(widths[c])) +
                    "  ";
        line += row.back();
        while (line.endsWith(u' ')) line.chop(1);
        text += line + u'\n';
    }
    return text;
}

} // namespace cli
