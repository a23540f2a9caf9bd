#include "localization/parlandi.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

#include <functional>

namespace {

// Which objects a row of the property table below applies to, beyond having the property.
enum class Holder { Any, TitledWidget, PlainTextHolder, RichTextLabel };

struct TextProperty {
    const char *property; // the writable Qt property that keeps the text
    Holder holder;
};

// The text properties in the order they are localized:
//   title                 "title" of menus and group boxes, else the "windowTitle" of windows,
//                         dock widgets and tool bars
//   stringValue           "text" of labels, buttons, line edits and actions
//   attributedStringValue "text" of labels that show rich text: markup, whose placeholders are
//                         replaced by escaped text so that the formats around them stay; a
//                         title given by the caller replaces it as plain text
//   label                 "iconText", an action's label in a tool bar
//   toolTip               "toolTip"
//   paletteLabel          "placeholderText" of line edits, search fields and the like
constexpr TextProperty kTextProperties[] = {
    {"title", Holder::Any},
    {"windowTitle", Holder::TitledWidget},
    {"text", Holder::PlainTextHolder},
    {"text", Holder::RichTextLabel},
    {"iconText", Holder::Any},
    {"toolTip", Holder::Any},
    {"placeholderText", Holder::Any},
};

bool hasWritableProperty(const QObject *object, const char *name) {
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    return index >= 0 && meta->property(index).isWritable();
}

bool showsRichText(const QObject *object) {
    const auto *label = qobject_cast<const QLabel *>(object);
    return label && (label->textFormat() == Qt::RichText ||
                     (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())));
}

bool holds(const QObject *object, const TextProperty &p) {
    if (!hasWritableProperty(object, p.property)) return false;
    switch (p.holder) {
    case Holder::Any:
        return true;
    case Holder::TitledWidget: {
        const auto *widget = qobject_cast<const QWidget *>(object);
        return widget && !hasWritableProperty(object, "title") &&
               (widget->isWindow() || qobject_cast<const QDockWidget *>(widget) ||
                qobject_cast<const QToolBar *>(widget));
    }
    case Holder::PlainTextHolder:
        return !showsRichText(object);
    case Holder::RichTextLabel:
        return showsRichText(object);
    }
    return false;
}

// False when the setter threw or refused the value.
bool writeProperty(QObject *object, const char *name, const QVariant &value) {
    try {
        return object->setProperty(name, value);
    } catch (...) {
        return false;
    }
}

// Child widgets that belong to this view: menus and other windows parented to it are reached
// otherwise (menus through their actions) or are windows of their own. A floating dock is still
// part of its window.
QList<QWidget *> subviews(QWidget *view) {
    QList<QWidget *> out;
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() || qobject_cast<QDockWidget *>(child)) out.append(child);
    return out;
}

bool layoutHolds(const QLayout *layout, const QWidget *widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) return true;
        if (item->layout() && layoutHolds(item->layout(), widget)) return true;
    }
    return false;
}

bool isGridOfButtons(const QGridLayout *grid) {
    bool anyButton = false;
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem *item = grid->itemAt(i);
        if (item->spacerItem()) continue;
        if (!qobject_cast<QAbstractButton *>(item->widget())) return false;
        anyButton = true;
    }
    return anyButton;
}

QMenu *menuOf(QWidget *view) {
    if (auto *button = qobject_cast<QPushButton *>(view)) return button->menu();
    if (auto *button = qobject_cast<QToolButton *>(view)) return button->menu();
    return nullptr;
}

// Texts kept outside the property system (tab labels, header sections, combo box items).
void localizeText(Parlandi &parlandi, const QString &text,
                  const std::function<void(const QString &)> &write) {
    const QString loc = parlandi.copyLocalizedTitle(text);
    if (loc != text) write(loc);
}

} // namespace

void Parlandi::localizeObject(QObject *object, std::optional<QString> title) {
    if (!object) return;
    for (const TextProperty &p : kTextProperties) {
        if (!holds(object, p)) continue;
        const bool markup = p.holder == Holder::RichTextLabel;
        const QString text = title ? *title : object->property(p.property).toString();
        const QString loc = markup && !title ? copyLocalizedMarkup(text) : copyLocalizedTitle(text);
        bool written = true;
        if (loc != text) {
            const bool escape =
                markup && title && static_cast<QLabel *>(object)->textFormat() == Qt::RichText;
            written = writeProperty(object, p.property, escape ? loc.toHtmlEscaped() : loc);
        }
        if (title && written) return;
    }
}

void Parlandi::localizeWindow(QWidget *window) {
    // A Qt window is its own content view; its menu bar, tool bars and dock widgets are among
    // its children.
    localizeView(window);
}

void Parlandi::localizeMenu(QMenu *menu) {
    if (!menu) return;
    localizeObject(menu);
    localizeItems(menu->actions());
}

void Parlandi::localizeMenu(QMenuBar *menuBar) {
    if (!menuBar) return;
    localizeObject(menuBar);
    localizeItems(menuBar->actions());
}

void Parlandi::localizeItems(const QList<QAction *> &items) {
    for (QAction *item : items) {
        localizeObject(item);
        if (QMenu *submenu = item->menu()) {
            // A submenu's title is the text of the item that stands for it, localized just now.
            if (submenu->menuAction() == item)
                localizeItems(submenu->actions());
            else
                localizeMenu(submenu);
        }
        if (auto *widgetItem = qobject_cast<QWidgetAction *>(item))
            localizeView(widgetItem->defaultWidget());
    }
}

void Parlandi::localizeView(QWidget *view) {
    if (!view) return;
    localizeMenu(menuOf(view));
    localizeObject(view);

    if (auto *tabs = qobject_cast<QTabWidget *>(view)) {
        for (int i = 0; i < tabs->count(); ++i) {
            localizeText(*this, tabs->tabText(i),
                         [&](const QString &t) { tabs->setTabText(i, t); });
            localizeText(*this, tabs->tabToolTip(i),
                         [&](const QString &t) { tabs->setTabToolTip(i, t); });
            localizeView(tabs->widget(i));
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(view)) {
        localizeTextView(text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(view)) {
        localizeTextView(plain);
    } else if (qobject_cast<QTableView *>(view) || qobject_cast<QTreeView *>(view)) {
        localizeTableView(static_cast<QAbstractItemView *>(view));
    } else if (auto *form = qobject_cast<QFormLayout *>(view->layout())) {
        localizeForm(form);
        localizeSubviewsOutside(view, form);
    } else if (auto *grid = qobject_cast<QGridLayout *>(view->layout());
               grid && isGridOfButtons(grid)) {
        localizeMatrix(grid);
        localizeSubviewsOutside(view, grid);
    } else if (auto *combo = qobject_cast<QComboBox *>(view)) {
        localizeComboBox(combo);
    } else if (auto *segments = qobject_cast<QTabBar *>(view)) {
        localizeSegmentedControl(segments);
    } else if (auto *menuBar = qobject_cast<QMenuBar *>(view)) {
        localizeItems(menuBar->actions());
    } else if (auto *toolbar = qobject_cast<QToolBar *>(view)) {
        localizeToolbar(toolbar);
    } else {
        for (QWidget *subview : subviews(view)) localizeView(subview);
    }
}

void Parlandi::localizeSubviewsOutside(QWidget *view, const QLayout *layout) {
    for (QWidget *subview : subviews(view))
        if (!layoutHolds(layout, subview)) localizeView(subview);
}

void Parlandi::localizeTextView(QTextEdit *textView) {
    if (textView) localizeDocumentInPlace(*textView->document());
}

void Parlandi::localizeTextView(QPlainTextEdit *textView) {
    if (textView) localizeDocumentInPlace(*textView->document());
}

void Parlandi::localizeTableView(QAbstractItemView *tableView) {
    if (!tableView || !tableView->model()) return;
    QAbstractItemModel *model = tableView->model();
    const int columns = model->columnCount(tableView->rootIndex());
    for (int column = 0; column < columns; ++column) {
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
            const QVariant value = model->headerData(column, Qt::Horizontal, role);
            if (value.typeId() != QMetaType::QString) continue;
            localizeText(*this, value.toString(), [&](const QString &t) {
                model->setHeaderData(column, Qt::Horizontal, t, role);
            });
        }
    }
}

void Parlandi::localizeLayoutItem(QLayoutItem *item) {
    if (!item) return;
    if (QWidget *widget = item->widget()) {
        localizeView(widget);
    } else if (QLayout *layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i) localizeLayoutItem(layout->itemAt(i));
    }
}

void Parlandi::localizeForm(QFormLayout *form) {
    if (!form) return;
    for (int row = 0; row < form->rowCount(); ++row) {
        for (auto role :
             {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
            localizeLayoutItem(form->itemAt(row, role));
    }
}

void Parlandi::localizeMatrix(QGridLayout *matrix) {
    if (!matrix) return;
    QList<QWidget *> done;
    for (int row = 0; row < matrix->rowCount(); ++row) {
        for (int column = 0; column < matrix->columnCount(); ++column) {
            QLayoutItem *cell = matrix->itemAtPosition(row, column);
            QWidget *widget = cell ? cell->widget() : nullptr;
            if (!widget || done.contains(widget)) continue; // a cell spanning several positions
            done.append(widget);
            localizeObject(widget);
        }
    }
}

void Parlandi::localizeSegmentedControl(QTabBar *segments) {
    if (!segments) return;
    for (int i = 0; i < segments->count(); ++i) {
        localizeText(*this, segments->tabText(i),
                     [&](const QString &t) { segments->setTabText(i, t); });
        localizeText(*this, segments->tabToolTip(i),
                     [&](const QString &t) { segments->setTabToolTip(i, t); });
    }
}

void Parlandi::localizeComboBox(QComboBox *comboBox) {
    if (!comboBox) return;
    // Items of a model the combo box did not make itself belong to that model's owner.
    auto *own = qobject_cast<QStandardItemModel *>(comboBox->model());
    if (!own || own->parent() != comboBox) return;
    for (int i = 0; i < comboBox->count(); ++i) {
        if (comboBox->itemData(i, Qt::DisplayRole).typeId() != QMetaType::QString) continue;
        localizeText(*this, comboBox->itemText(i),
                     [&](const QString &t) { comboBox->setItemText(i, t); });
    }
}

void Parlandi::localizeToolbar(QToolBar *toolbar) {
    if (toolbar) localizeItems(toolbar->actions());
}
