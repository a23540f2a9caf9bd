#pragma once

// The menus every document window carries in its menu bar: File (Open…, Close, Export AIFF…,
// Quit) and Controls (Play/Pause, Rewind, Loop). Each item names the command it performs;
// Open and Quit go to the document controller, the others to the window's document, which
// also says whether each is enabled (Document::respondsToCommand and validateMenuItem).

#include <optional>

class QAction;
class QMainWindow;

namespace ui {

class Document;

enum class MenuCommand { Open, Close, ExportAIFF, Quit, StartStop, Rewind, Loop };

// The command an item performs; none for an item that is not one of these menus'.
std::optional<MenuCommand> commandOf(const QAction *item);

// Adds the menus, localized, to the window's menu bar.
void installDocumentMenus(Document &document, QMainWindow &window);

// Sets every item's enabled state: Open and Quit always, the others when the document handles
// the command and its validateMenuItem agrees.
void validateDocumentMenus(Document &document, QMainWindow &window);

} // namespace ui
