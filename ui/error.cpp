/*
 * Turns a base::Failure into an Error for a message box, or into one sentence for a state line.
 * error() starts an Error with the common domain and the path, said() fills the headline's phrase,
 * and localization::reasonText supplies the reason. Functions that gather several failures make
 * one line of each. messageBox then puts a finished Error into a QMessageBox for the caller to
 * show.
 */
#include "ui/error.h"

#include "file_names/file_names.h"
#include "localization/localized_text.h"
#include "localization/parlandi.h"
#include "ui/application_identifier.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace ui {
namespace {

// The message in the user's language, with the arguments in their places.
QString said(const base::Phrase &phrase, std::vector<base::Text> arguments = {}) {
    return localization::localizedText(base::Text(phrase, std::move(arguments)));
}

base::Text fileName(const QString &path) {
    return file_names::toBytes(QFileInfo(path).fileName());
}

// The reason alone: the sentence names its sound already.
QString reasonOf(const base::Failure &failure) {
    return localization::reasonText(failure, file_names::fromBytes(failure.file));
}

Error error(const QString &path) {
    Error error;
    error.domain = QStringLiteral("Skaldwick");
    error.filePath = path;
    return error;
}

} // namespace

Error openError(const QString &path, const base::Failure &failure) {
    Error told = error(path);
    // Refusals are recognized by address, not by their wording: message() returns a reference, and
    // the inline table kMessages exists once in the whole program. A failure that merely has the
    // same text does not match.
    const base::Phrase *refusal = failure.text.phrase();
    const base::Failure *cause = failure.cause.get();
    if (refusal == &message("__ILLEGAL_FILE_TYPE__")) {
        told.code = -1;
        // The headline says everything here, so informativeText stays empty; openErrors then uses
        // text in its place.
        told.text = localization::localizedText(failure.text);
        return told;
    }
    if (refusal == &message("__MUS_SCRIPT_FAILED__")) {
        told.code = -2;
        told.text = localization::localizedText(failure.text);
        // Only the cause is told as the reason, since the failure's own sentence is the headline
        // already. Without a cause, informativeText stays empty.
        if (cause) told.informativeText = localization::reasonText(*cause, path);
        return told;
    }
    // There is no return in this case: only domain and code differ, while headline and reason come
    // from the general lines below.
    if (refusal == &message("__NO_SOUNDS__")) {
        told.domain = kApplicationIdentifier;
        told.code = -4;
    }
    told.text = said(message("__COULD_NOT_OPEN__"), {fileName(path)});
    told.informativeText = localization::reasonText(failure, path);
    return told;
}

Error openErrors(const std::vector<Error> &errors) {
    QStringList lines;
    for (const Error &error : errors) {
        // An error whose headline is its whole message has no informative text, so the headline
        // stands in for it.
        const QString why = error.informativeText.isEmpty() ? error.text : error.informativeText;
        // Line breaks inside a reason become spaces, so that each file keeps to one line. The copy
        // is needed because replace changes the string it is called on and why is const.
        lines.append(QFileInfo(error.filePath).fileName() + QStringLiteral(": ") +
                     QString(why).replace(u'\n', u' '));
    }
    Error told;
    told.domain = QStringLiteral("Skaldwick");
    told.text = said(message("__FILES_COULD_NOT_BE_OPENED__"), {std::to_string(errors.size())});
    told.informativeText = lines.join(u'\n');
    return told;
}

Error exportError(const QString &path, const base::Failure &failure) {
    Error told = error(path);
    told.text = said(message("__EXPORT_FAILED__"), {fileName(path)});
    told.informativeText = localization::reasonText(failure, path);
    return told;
}

Error soundError(const base::Phrase &headline, const QString &sound, const base::Failure &failure) {
    Error told = error(QString());
    told.text = said(headline, {file_names::toBytes(sound)});
    told.informativeText = localization::reasonText(failure);
    return told;
}

Error folderExportError(const std::vector<NamedFailure> &failures, size_t count) {
    QStringList lines;
    for (const NamedFailure &failed : failures)
        lines.append(file_names::fromBytes(failed.name) + QStringLiteral(": ") +
                     localization::reasonText(failed.failure).replace(u'\n', u' '));
    Error told = error(QString());
    // The arguments follow the phrase's order, failed before total: 2 failures among 10 sounds
    // give “2 of 10”.
    told.text = said(message("__SOUNDS_NOT_EXPORTED__"),
                     {std::to_string(failures.size()), std::to_string(count)});
    told.informativeText = lines.join(u'\n');
    return told;
}

QString cannotPlayText(const QString &sound, const base::Failure &failure) {
    // The reason is put into words first and then passed as a plain argument, so the sentence
    // holds an already localized sentence.
    return said(message("__ENTRY_CANNOT_PLAY__"),
                {file_names::toBytes(sound), file_names::toBytes(reasonOf(failure))});
}

QString endsEarlyText(const QString &sound, const QString &played, const QString &length,
                      const base::Failure &failure) {
    return said(message("__ENDS_EARLY__"),
                {file_names::toBytes(sound), file_names::toBytes(played),
                 file_names::toBytes(length), file_names::toBytes(reasonOf(failure))});
}

QMessageBox *messageBox(const Error &error, QWidget *window) {
    auto *box = new QMessageBox(QMessageBox::Warning, Parlandi::sharedParlandi().appName(),
                                error.text, QMessageBox::Ok, window);
    box->setInformativeText(error.informativeText);
    // The box deletes itself on closing, and a given window, being its parent, also deletes it
    // along with itself. A caller must not use a plain pointer past either event.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

} // namespace ui
