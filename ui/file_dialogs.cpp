/*
 * Builds Qt file dialogs from request structs and hands back how they ended as a DialogAnswer. The
 * Open dialog lives on the stack and blocks in exec(); the save dialog lives on the heap, opens
 * without blocking, answers through a callback and then deletes itself. Setting a dialog up is
 * separate from running it.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include <memory>

namespace ui {

void QtFileDialogs::configureOpenDialog(QFileDialog &dialog, const OpenDialogRequest &request) {
    dialog.setWindowTitle(request.title);
    dialog.setAttribute(Qt::WA_QuitOnClose, false);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.folder ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ShowDirsOnly, request.folder);
    dialog.setNameFilters(request.nameFilters);
    if (!request.nameFilters.isEmpty()) dialog.selectNameFilter(request.nameFilters.first());
}

DialogAnswer QtFileDialogs::runOpenDialog(const OpenDialogRequest &request) {
    QFileDialog dialog(request.parent);
    configureOpenDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return {};
    return {true, dialog.selectedFiles()};
}

QFileDialog *QtFileDialogs::makeSaveDialog(const SaveDialogRequest &request) {
    auto *dialog = new QFileDialog(request.window, request.title, request.directory);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const FileType &type : request.fileTypes) {
        QStringList patterns;
        for (const QString &suffix : type.suffixes) patterns.append(QStringLiteral("*.") + suffix);
        // Qt takes the patterns from the parentheses: a type named Audio with the suffixes aiff
        // and aif becomes “Audio (*.aiff *.aif)”.
        filters.append(type.name + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    dialog->setNameFilters(filters);
    // The file's own type is selected first; switching types gives a bare name that type's
    // extension.
    const QString suffix = QFileInfo(request.file).suffix();
    // Stays 0, the first type, if no type has the file's suffix; if several have it, the last of
    // them wins.
    qsizetype selected = 0;
    for (qsizetype i = 0; i < qsizetype(request.fileTypes.size()); ++i)
        if (request.fileTypes[i].suffixes.contains(suffix, Qt::CaseInsensitive)) selected = i;
    // Captures copies, because the connection below uses it after this function has returned.
    // Filters and types share their indexes, and the -1 that indexOf gives for an unknown filter
    // changes nothing.
    const auto select = [dialog, types = request.fileTypes, filters](qsizetype i) {
        if (i < 0 || i >= filters.size() || types[i].suffixes.isEmpty()) return;
        dialog->setDefaultSuffix(types[i].suffixes.first());
    };
    if (!filters.isEmpty()) {
        dialog->selectNameFilter(filters[selected]);
        select(selected);
    }
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [select, filters](const QString &filter) { select(filters.indexOf(filter)); });
    dialog->setWindowModality(Qt::WindowModal);
    if (!request.file.isEmpty()) dialog->selectFile(request.file);
    return dialog;
}

QWidget *QtFileDialogs::openSaveDialog(const SaveDialogRequest &request, SaveDialogDone done) {
    QFileDialog *dialog = makeSaveDialog(request);
    // Shared by both handlers, which outlive this function. On a normal accept fileSelected
    // answers first, and finished then finds the flag set and only cleans up; on a cancel finished
    // gives the answer itself.
    auto ended = std::make_shared<bool>(false);
    // The file is chosen (and an overwrite confirmed) before the dialog hides.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [ended, done](const QString &path) {
                         if (*ended) return;
                         *ended = true;
                         done({true, {path}});
                     });
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, ended, done](int result) {
        if (!*ended) {
            *ended = true;
            done(result == QDialog::Accepted ? DialogAnswer{true, dialog->selectedFiles()}
                                             : DialogAnswer{});
        }
        // Deletion waits for the event loop, since the dialog is still emitting this signal.
        dialog->deleteLater();
    });
    dialog->open();
    return dialog;
}

} // namespace ui
