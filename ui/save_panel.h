#pragma once

// The save sheet: a file dialog modal to one window that returns at once and reports its end.

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace ui {

// returnCode is 1 when the user confirmed a file (panel->selectedFiles().value(0) is its path),
// 0 when the dialog was cancelled. On 1 the call comes while the dialog still shows, so what it
// does is complete before the dialog goes away.
using SavePanelDidEnd = std::function<void(QFileDialog *panel, int returnCode)>;

// Shows the dialog on window with the suggested file name; the chosen name gets fileType as its
// extension when it has none. directory may be null (the dialog's own choice). didEnd runs
// exactly once; the dialog deletes itself afterwards. The dialog's title is title.
QFileDialog *beginSaveSheet(QWidget *window, const QString &title, const QString &directory,
                            const QString &file, const QString &fileType, SavePanelDidEnd didEnd);

} // namespace ui
