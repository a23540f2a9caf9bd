/*
 * Runs the Open panel and the save sheet with QFileDialog and reports both as a PanelAnswer.
 * Setting a dialog up is kept apart from running it. The Open panel blocks in exec() and returns
 * its answer, while the save sheet returns at once and answers later through didEnd.
 */
#include "ui/file_panels.h"

#include <QFileDialog>

#include <memory>

namespace ui {

void QtFilePanels::configureOpenPanel(QFileDialog &panel, const OpenPanelRequest &request) {
    panel.setWindowTitle(request.title);
    panel.setAttribute(Qt::WA_QuitOnClose, false);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilters(request.nameFilters);
    // first() needs a list that is not empty.
    if (!request.nameFilters.isEmpty()) panel.selectNameFilter(request.nameFilters.first());
}

PanelAnswer QtFilePanels::runModalOpenPanel(const OpenPanelRequest &request) {
    QFileDialog panel(request.parent);
    configureOpenPanel(panel, request);
    if (panel.exec() != QDialog::Accepted) return {};
    return {1, panel.selectedFiles()};
}

QFileDialog *QtFilePanels::makeSaveSheet(const SaveSheetRequest &request) {
    auto *panel = new QFileDialog(request.window, request.title, request.directory);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    QStringList patterns;
    // All the types share one filter, so their files are listed together: "aiff" with the other
    // type "aif" gives "*.aiff *.aif".
    for (const QString &type : QStringList{request.fileType} + request.otherFileTypes)
        patterns.append(QStringLiteral("*.") + type);
    panel->setNameFilter(patterns.join(u' '));
    panel->setDefaultSuffix(request.fileType);
    panel->setWindowModality(Qt::WindowModal);
    if (!request.file.isEmpty()) panel->selectFile(request.file);
    return panel;
}

QWidget *QtFilePanels::beginSaveSheet(const SaveSheetRequest &request, SavePanelDidEnd didEnd) {
    QFileDialog *panel = makeSaveSheet(request);
    // Accepting sends both fileSelected and finished, so the two handlers share this flag and the
    // first one to run answers. It is set before didEnd is called, so a sheet that finishes during
    // that call does not answer twice.
    auto ended = std::make_shared<bool>(false);
    // The file is chosen (and an overwrite confirmed) before the dialog hides.
    QObject::connect(panel, &QFileDialog::fileSelected, panel,
                     [ended, didEnd](const QString &path) {
                         if (*ended) return;
                         *ended = true;
                         didEnd({1, {path}});
                     });
    QObject::connect(panel, &QDialog::finished, panel, [panel, ended, didEnd](int result) {
        if (!*ended) {
            *ended = true;
            // Reached when no file was reported first: a cancelled sheet answers with code 0 and
            // no paths.
            didEnd(result == QDialog::Accepted ? PanelAnswer{1, panel->selectedFiles()}
                                               : PanelAnswer{});
        }
        // The panel is still sending this signal, so its deletion waits for the event loop.
        panel->deleteLater();
    });
    panel->open();
    return panel;
}

} // namespace ui
