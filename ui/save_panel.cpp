#include "ui/save_panel.h"

#include <QDir>
#include <QFileDialog>

#include <memory>

namespace ui {

QFileDialog *beginSaveSheet(QWidget *window, const QString &title, const QString &directory,
                            const QString &file, const QString &fileType, SavePanelDidEnd didEnd) {
    auto *panel = new QFileDialog(window, title, directory);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog: a native one may not stay modal to the window alone.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setNameFilter(QStringLiteral("*.") + fileType);
    panel->setDefaultSuffix(fileType);
    panel->setWindowModality(Qt::WindowModal);
    if (!file.isEmpty()) panel->selectFile(file);

    auto ended = std::make_shared<bool>(false);
    // The file is chosen (and an overwrite confirmed) before the dialog hides.
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [panel, ended, didEnd] {
        if (*ended) return;
        *ended = true;
        didEnd(panel, 1);
    });
    QObject::connect(panel, &QDialog::finished, panel, [panel, ended, didEnd](int result) {
        if (!*ended) {
            *ended = true;
            didEnd(panel, result == QDialog::Accepted ? 1 : 0);
        }
        panel->deleteLater();
    });
    panel->open();
    return panel;
}

} // namespace ui
