#pragma once

// A one-line progress bar on standard error, drawn only when standard error is a terminal.

#include <QString>

namespace cli {

class ProgressBar {
public:
    explicit ProgressBar(const QString &label);
    // Ends the line if finish() was not called.
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // fraction from 0.0 to 1.0 (clamped); redraws only when what is shown changes.
    void update(double fraction);
    void setLabel(const QString &label);
    // Draws 100% and ends the line.
    void finish();

private:
    void draw();

    bool _enabled;
    bool _open = false;
    QString _label;
    int _permille = -1;
    int _shown = -1;
    QString _shownLabel;
};

} // namespace cli
