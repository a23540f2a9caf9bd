/*
 * Keeps one line on standard error up to date. Changes of label or fraction are stored and passed
 * to draw(), which writes only when the label or the thousandths differ from what was last shown.
 * _open marks a line still lacking its newline, which finish() or else the destructor supplies.
 */
#include "cli/progress_bar.h"

#include "cli/terminal.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace cli {

ProgressBar::ProgressBar(const QString &label)
    : _enabled(isTerminal(STDERR_FILENO)), _label(label) {}

ProgressBar::~ProgressBar() {
    if (_open) std::fputc('\n', stderr);
}

void ProgressBar::setLabel(const QString &label) {
    _label = label;
    draw();
}

void ProgressBar::update(double fraction) {
    _permille = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0);
    draw();
}

void ProgressBar::finish() {
    _permille = 1000;
    draw();
    if (_open) std::fputc('\n', stderr);
    std::fflush(stderr);
    _open = false;
}

void ProgressBar::draw() {
    if (!_enabled || (_permille == _shown && _label == _shownLabel)) return;
    _shown = _permille;
    _shownLabel = _label;
    const int width = terminalWidth(STDERR_FILENO);
    // "label [####----] 100%": the bar takes what the label and the percentage leave.
    const int barWidth = std::clamp(width - 8 - 3 - 20, 10, 40);
    // At width 80 the bar is clamped from 49 to 40 and the label gets 29 columns; at width 45 they
    // get 14 and 20.
    const int labelRoom = std::max(width - barWidth - 8 - 3, 0);
    QString label = _label;
    // Keeps the label's end, with the ellipsis counted in the room.
    if (label.size() > labelRoom) label = "…" + label.right(std::max(labelRoom - 1, 0));
    // _permille is -1 until the first update, and setLabel() may draw before that. 456 fills 18 of
    // 40 cells and reads 45%.
    const int filled = std::max(_permille, 0) * barWidth / 1000;
    const QString line = QString("\r%1 [%2%3] %4%\x1b[K")
                             .arg(label)
                             .arg(QString(filled, u'#'))
                             .arg(QString(barWidth - filled, u'-'))
                             .arg(std::max(_permille, 0) / 10, 3);
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    _open = true;
}

} // namespace cli
