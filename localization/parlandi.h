#pragma once

#include "localization/localizations.h"
#include "localization/strings_table.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QAbstractItemView;
class QAction;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLayout;
class QLayoutItem;
class QMenu;
class QMenuBar;
class QObject;
class QPlainTextEdit;
class QTabBar;
class QTextDocument;
class QTextEdit;
class QToolBar;
class QWidget;

// Replaces placeholder keys ("__NO_SOUNDS__": two underscores, a name, two underscores) in texts
// and in whole widget trees with the strings of the user's preferred languages, the application's
// name ("__APPNAME__") or its version ("__VERSION__"). Main thread only.
class Parlandi {
public:
    static Parlandi &sharedParlandi();

    Parlandi(const Parlandi &) = delete;
    Parlandi &operator=(const Parlandi &) = delete;

    const QString &appName() const { return _appName; }

    // Forgets every string table read so far, and which localizations exist; both are read
    // again when next needed.
    void clearCache();

    // A localized copy in two passes, so that placeholders brought in by a translation are
    // resolved too. A null QString, std::nullopt or a null document is "no text" and gives none.
    QString copyLocalizedTitle(const QString &text);
    QString copyLocalizedTitle(const char *utf8) {
        return copyLocalizedTitle(QString::fromUtf8(utf8));
    }
    std::optional<QString> copyLocalizedTitle(const std::optional<QString> &text);
    // Rich text: each replacement takes the character format of the first character it replaces.
    std::unique_ptr<QTextDocument> copyLocalizedTitle(const QTextDocument &text);
    std::unique_ptr<QTextDocument> copyLocalizedTitle(const QTextDocument *text);

    // One scanning pass: replacements are not scanned again.
    QString copyLocalizedTitle1Pass(const QString &text);
    std::optional<QString> copyLocalizedTitle1Pass(const std::optional<QString> &text);
    std::unique_ptr<QTextDocument> copyLocalizedTitle1Pass(const QTextDocument &text);
    std::unique_ptr<QTextDocument> copyLocalizedTitle1Pass(const QTextDocument *text);

    // The text for a key from the string tables; none when the user prefers languages and none
    // of them has it.
    std::optional<QString> bestLocalizedString(const QString &key);

    // Localizes an object's text properties (title, text, rich text, icon text, tool tip,
    // placeholder text). With a title, the first property the object has is set from the
    // title's localized text, and only if that differs from the title.
    void localizeObject(QObject *object, std::optional<QString> title = {});

    // Walkers: each rewrites every text below the given object in place.
    void localizeWindow(QWidget *window);
    void localizeMenu(QMenu *menu);
    void localizeMenu(QMenuBar *menuBar);
    void localizeView(QWidget *view);
    void localizeTextView(QTextEdit *textView);
    void localizeTextView(QPlainTextEdit *textView);
    void localizeTableView(QAbstractItemView *tableView);
    void localizeForm(QFormLayout *form);
    void localizeMatrix(QGridLayout *matrix);
    void localizeSegmentedControl(QTabBar *segments);
    void localizeComboBox(QComboBox *comboBox);
    void localizeToolbar(QToolBar *toolbar);

private:
    Parlandi();

    const localization::StringsTable *tableForPath(const QString &path);
    std::optional<QString> replacementFor(const QString &key);
    QString copyLocalizedMarkup(const QString &markup);
    void localizeDocumentInPlace(QTextDocument &document);
    void localizeItems(const QList<QAction *> &items);
    void localizeLayoutItem(QLayoutItem *item);
    void localizeSubviewsOutside(QWidget *view, const QLayout *layout);

    QString _appName;
    QString _appVersion;
    std::map<QString, localization::StringsTable> _cache; // by table file path
    std::optional<localization::Localizations> _localizations;
};
