#include "ui/document_menus.h"

#include "localization/parlandi.h"
#include "ui/document.h"
#include "ui/document_controller.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace ui {
namespace {

constexpr const char *kCommandProperty = "skaldMenuCommand";

struct Item {
    const char *title;
    MenuCommand command;
    QKeySequence shortcut;
};

bool isGlobal(MenuCommand command) {
    return command == MenuCommand::Open || command == MenuCommand::Quit;
}

QMenu *addMenu(Document &document, QMainWindow &window, const char *title,
               std::initializer_list<Item> items) {
    QMenu *menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    for (const Item &item : items) {
        if (item.command == MenuCommand::Quit) menu->addSeparator();
        QAction *action = menu->addAction(QString::fromLatin1(item.title));
        action->setShortcut(item.shortcut);
        action->setProperty(kCommandProperty, static_cast<int>(item.command));
        const MenuCommand command = item.command;
        QObject::connect(action, &QAction::triggered, &document, [&document, action, command] {
            DocumentController &controller = DocumentController::shared();
            if (command == MenuCommand::Open)
                controller.openDocument(action);
            else if (command == MenuCommand::Quit)
                controller.terminate(action);
            else
                document.performCommand(command, action);
        });
    }
    // Validated just before it shows, as well as whenever the document's state changes.
    QObject::connect(menu, &QMenu::aboutToShow, &document,
                     [&document, &window] { validateDocumentMenus(document, window); });
    return menu;
}

} // namespace

std::optional<MenuCommand> commandOf(const QAction *item) {
    if (!item) return std::nullopt;
    const QVariant value = item->property(kCommandProperty);
    if (!value.isValid()) return std::nullopt;
    return static_cast<MenuCommand>(value.toInt());
}

void installDocumentMenus(Document &document, QMainWindow &window) {
    addMenu(document, window, "__MENU_FILE__",
            {{"__MENU_OPEN__", MenuCommand::Open, QKeySequence(Qt::CTRL | Qt::Key_O)},
             {"__MENU_CLOSE__", MenuCommand::Close, QKeySequence(Qt::CTRL | Qt::Key_W)},
             {"__MENU_EXPORT_AIFF__", MenuCommand::ExportAIFF, QKeySequence(Qt::CTRL | Qt::Key_E)},
             {"__MENU_QUIT__", MenuCommand::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)}});
    addMenu(document, window, "__MENU_CONTROLS__",
            {{"__MENU_PLAY_PAUSE__", MenuCommand::StartStop, {}},
             {"__MENU_REWIND__", MenuCommand::Rewind, {}},
             {"__MENU_LOOP__", MenuCommand::Loop, {}}});
    Parlandi::sharedParlandi().localizeMenu(window.menuBar());
}

void validateDocumentMenus(Document &document, QMainWindow &window) {
    for (QAction *menuItem : window.menuBar()->actions()) {
        QMenu *menu = menuItem->menu();
        if (!menu) continue;
        for (QAction *item : menu->actions()) {
            std::optional<MenuCommand> command = commandOf(item);
            if (!command) continue;
            item->setEnabled(isGlobal(*command) || (document.respondsToCommand(*command) &&
                                                    document.validateMenuItem(item)));
        }
    }
}

} // namespace ui
