#include "ui/acm_document_controller.h"

#include "localization/parlandi.h"
#include "ui/acm_document.h"
#include "ui/biff_document.h"
#include "ui/document.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/user_settings.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString kRecentDocumentsKey = QStringLiteral("RecentDocuments");

QString filter(const char *key, const char *patterns) {
    return Parlandi::sharedParlandi().copyLocalizedTitle(key) + QStringLiteral(" (") +
           QString::fromLatin1(patterns) + u')';
}

void storeRecentDocuments(const QStringList &paths) {
    auto settings = ui::userSettings();
    if (paths.isEmpty())
        settings->remove(kRecentDocumentsKey);
    else
        settings->setValue(kRecentDocumentsKey, paths);
}

} // namespace

void ACMDocumentController::install() {
    ui::DocumentController &controller = ui::DocumentController::sharedDocumentController();
    for (const QString &type : {ui::kACMType, ui::kWAVType, ui::kMUSType})
        controller.registerDocumentClass(type, [] { return std::make_unique<ACMDocument>(); });
    registerBIFFDocument();
    controller.setOpenPanel(&ACMDocumentController::openDocument);
}

QStringList ACMDocumentController::openPanelFileTypes() {
    return {
        filter("__FILTER_ALL_PLAYABLE__", "*.acm *.wav *.ogg *.mus *.bif *.biff *.cbf"),
        filter("__FILTER_ACM__", "*.acm *.wav"),
        filter("__FILTER_OGG__", "*.ogg"),
        filter("__FILTER_MUS__", "*.mus"),
        filter("__FILTER_BIFF__", "*.bif *.biff *.cbf"),
        filter("__FILTER_ALL_FILES__", "*"),
    };
}

int ACMDocumentController::runModalOpenPanel(QFileDialog *panel, const QStringList &types) {
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setNameFilters(types);
    if (!types.isEmpty()) panel->selectNameFilter(types.first());
    return panel->exec();
}

bool ACMDocumentController::openDocument(QWidget *parent) {
    QFileDialog panel(parent, Parlandi::sharedParlandi().copyLocalizedTitle("__OPEN_TITLE__"));
    // Closing it is not closing the application's last window: at launch the caller decides.
    panel.setAttribute(Qt::WA_QuitOnClose, false);
    if (runModalOpenPanel(&panel, openPanelFileTypes()) != QDialog::Accepted) return false;
    const QStringList paths = panel.selectedFiles();
    for (const QString &path : paths)
        ui::DocumentController::sharedDocumentController().openDocumentWithContentsOfURL(path);
    return true;
}

QStringList ACMDocumentController::recentDocumentURLs() {
    QStringList paths = ui::userSettings()->value(kRecentDocumentsKey).toStringList();
    paths.removeAll(QString());
    while (paths.size() > kMaximumRecentDocuments) paths.removeLast();
    return paths;
}

void ACMDocumentController::noteNewRecentDocumentURL(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = recentDocumentURLs();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kMaximumRecentDocuments) paths.removeLast();
    storeRecentDocuments(paths);
}

void ACMDocumentController::clearRecentDocuments() {
    storeRecentDocuments({});
}
