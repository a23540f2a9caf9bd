#pragma once

// What the windows tell the user of a failure, made here and nowhere else: the layers below hand
// back a base::Failure, and these functions turn it into a message's text (a headline that names
// the file) and informative text (why: the failure's sentence, then its causes', in the user's
// language).
//
// The documents refuse a file with a failure too, whose text may be one of their refusals below;
// two of them are headlines of their own (and give the error's domain and code, as the documents
// have always told them):
//   "__ILLEGAL_FILE_TYPE__"  with the type name: a type the document does not read (code -1)
//   "__MUS_SCRIPT_FAILED__"  with the file name: a playlist that cannot be read, what is wrong
//                            with it as the cause (code -2)
//   "__NO_SOUNDS__"          an archive without sounds, the cause being what the reader found
//                            wrong, if anything (the application's identifier, code -4)
//   "__NOT_A_KNOWN_KIND__"   a file of no kind the application opens

#include "base/result.h"
#include "base/text.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QMessageBox;
class QWidget;

namespace ui {

// The windows' messages and the documents' refusals, as phrases of the string tables.
inline constexpr base::Phrase kMessages[] = {
    {"__COULD_NOT_OPEN__", "The file “%@” could not be opened."},
    {"__FILES_COULD_NOT_BE_OPENED__", "%@ files could not be opened."},
    {"__EXPORT_FAILED__", "The file “%@” could not be written."},
    {"__NO_SOUND_SELECTED__", "no sound is selected"},
    {"__NOTHING_TO_EXPORT__", "there is no sound to export"},
    {"__ENTRY_CANNOT_PLAY__", "%@ cannot be played. %@"},
    {"__ENDS_EARLY__", "%@ ends after %@ of %@. %@"},
    {"__ILLEGAL_FILE_TYPE__", "Skaldwick cannot open files of type “%@”."},
    {"__MUS_SCRIPT_FAILED__", "The playlist “%@” could not be read."},
    {"__NO_SOUNDS__", "This archive contains no sounds."},
    {"__NOT_A_KNOWN_KIND__", "It is not a sound file, a MUS playlist or a BIFF archive."},
    {"__REPLACE_FAILED__", "“%@” could not be replaced."},
    {"__RESTORE_FAILED__", "The original of “%@” could not be restored."},
    {"__SOUNDS_NOT_EXPORTED__", "%@ of %@ sounds could not be exported."},
    {"__SOURCE_REPLACED__", "%@ (replaced)"},
    {"__HIDES_ARCHIVED__", "Hides the sound of this name in “%@”."},
};

consteval const base::Phrase &message(std::string_view key) {
    return base::phrase(kMessages, key);
}

// What failed for one sound of several, by the sound's name.
struct NamedFailure {
    std::string name;
    base::Failure failure;
};

// A failure as the user is told it.
struct Error {
    QString domain;
    int code = 0;
    QString text;            // the headline
    QString informativeText; // why
    QString filePath;
};

// A file that did not open: "The file “name” could not be opened." and why, unless the refusal
// is a headline of its own.
Error openError(const QString &path, const base::Failure &failure);
// Several files opened together that did not open: one message, a line each.
Error openErrors(const std::vector<Error> &errors);
// An export that did not write the file at path.
Error exportError(const QString &path, const base::Failure &failure);
// Something done to a sound of a game that failed: the headline (one argument, the sound's name)
// and why.
Error soundError(const base::Phrase &headline, const QString &sound, const base::Failure &failure);
// Sounds of an export into a folder that were not written: "N of M sounds could not be exported."
// and a line each, the sound's name and why.
Error folderExportError(const std::vector<NamedFailure> &failures, size_t count);
// "<sound> cannot be played. <why>", for a state line.
QString cannotPlayText(const QString &sound, const base::Failure &failure);
// "<sound> ends after <played> of <length>. <why>", for a state line: a sound that stopped short of
// its length, the times as the time button shows them.
QString endsEarlyText(const QString &sound, const QString &played, const QString &length,
                      const base::Failure &failure);

// The message box that shows the error: a warning, deleted when closed, modal to window when one
// is given (to the application otherwise). Not shown yet.
QMessageBox *messageBox(const Error &error, QWidget *window);

} // namespace ui
