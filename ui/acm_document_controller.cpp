/*
 * Connects file types, dialogs and the recent files list to the shared document controller.
 * install supplies the document factories and the dialog function, so it belongs before any
 * opening through that controller. Both dialog functions hand the chosen paths to openFiles. The
 * recent list has no copy in memory: addRecentFile reads the stored paths, edits them and writes
 * the whole list back.
 */
#include "ui/acm_document_controller.h"

#include "localization/parlandi.h"
#include "settings/user_settings.h"
#include "ui/acm_document.h"
#include "ui/biff_document.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/game_document.h"

#include <QFileInfo>

namespace {

const QString kRecentDocumentsKey = QStringLiteral("RecentDocuments");

// Gives Qt's name filter form, a title followed by the patterns in parentheses, such as "Title
// (*.acm *.wav)"; Qt reads the patterns from the parentheses.
QString filter(const char *key, const char *patterns) {
    return Parlandi::sharedParlandi().copyLocalizedTitle(key) + QStringLiteral(" (") +
           QString::fromLatin1(patterns) + u')';
}

void storeRecentDocuments(const QStringList &paths) {
    settings::UserSettings::shared().setValue(kRecentDocumentsKey,
                                              paths.isEmpty() ? QVariant() : QVariant(paths));
}

} // namespace

void ACMDocumentController::install() {
    ui::DocumentController &controller = ui::DocumentController::shared();
    for (const QString &type : {ui::kACMType, ui::kWAVType, ui::kMUSType})
        controller.registerDocumentClass(type, [] { return std::make_unique<ACMDocument>(); });
    registerBIFFDocument();
    registerGameDocument();
    controller.setOpenDialog(&ACMDocumentController::runOpenDialog);
}

// The first filter repeats the patterns of the kinds below it, so a new extension has to be added
// in both places.
QStringList ACMDocumentController::openDialogFilters() {
    return {
        filter("__FILTER_ALL_PLAYABLE__", "*.acm *.wav *.ogg *.mus *.bif *.biff *.cbf *.key"),
        filter("__FILTER_ACM__", "*.acm *.wav"),
        filter("__FILTER_OGG__", "*.ogg"),
        filter("__FILTER_MUS__", "*.mus"),
        filter("__FILTER_BIFF__", "*.bif *.biff *.cbf"),
        filter("__FILTER_GAME__", "*.key"),
        filter("__FILTER_ALL_FILES__", "*"),
    };
}

bool ACMDocumentController::runOpenDialog(QWidget *parent) {
    ui::DocumentController &controller = ui::DocumentController::shared();
    const ui::DialogAnswer answer = controller.fileDialogs().runOpenDialog(
        {parent, Parlandi::sharedParlandi().copyLocalizedTitle("__OPEN_TITLE__"),
         openDialogFilters()});
    // The result tells only whether the dialog was accepted, not whether the files could be
    // opened.
    if (!answer.accepted) return false;
    controller.openFiles(answer.paths);
    return true;
}

bool ACMDocumentController::runOpenGameDialog(QWidget *parent) {
    ui::DocumentController &controller = ui::DocumentController::shared();
    const ui::DialogAnswer answer = controller.fileDialogs().runOpenDialog(
        {parent, Parlandi::sharedParlandi().copyLocalizedTitle("__OPEN_GAME_TITLE__"), {}, true});
    if (!answer.accepted) return false;
    controller.openFiles(answer.paths);
    return true;
}

QStringList ACMDocumentController::recentFiles() {
    QStringList paths = settings::UserSettings::shared().stringList(kRecentDocumentsKey);
    // Empty entries go before the cut to ten, so they take no place from real paths. The stored
    // list stays as it is.
    paths.removeAll(QString());
    while (paths.size() > kMaximumRecentFiles) paths.removeLast();
    return paths;
}

void ACMDocumentController::addRecentFile(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = recentFiles();
    // Removing the path first keeps it from appearing twice: adding the fourth of ten again leaves
    // ten, while a new path makes eleven and the oldest drops off. Paths are compared as text, so
    // a link and its target count as two files.
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kMaximumRecentFiles) paths.removeLast();
    storeRecentDocuments(paths);
}

void ACMDocumentController::clearRecentFiles() {
    storeRecentDocuments({});
}
