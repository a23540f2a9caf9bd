/*
 * Builds small trees of Qt widgets with placeholder captions and checks which captions
 * localizeWindow, localizeView and localizeObject translate. The first two are given a window or a
 * view and must reach what lies inside it, through layouts, menus, tabs, headers and plain child
 * widgets. localizeObject is tried on single objects, with and without a given title. Translations
 * come from the fixture's tables; captions without a placeholder, or with an unknown key, must
 * stay as they are.
 */
#include "tests/localization/fixture.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <stdexcept>

namespace loctest {
namespace {

using WalkerTest = LocalizationTest;

// A caption holder whose title setter fails the way a broken control's would.
class Refusing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    // The title is a placeholder with a translation, so localizing without a given title also
    // tries the setter and meets its exception.
    QString title() const { return u"__A__"_qs; }
    void setTitle(const QString &) { throw std::runtime_error("refused"); }
    QString text() const { return text_; }
    void setText(const QString &text) { text_ = text; }

private:
    QString text_ = u"__B__"_qs;
};

TEST_F(WalkerTest, LocalizesAWholeWindow) {
    QMainWindow window;
    window.setWindowTitle("__APPNAME__ – __WINDOW__");

    QMenu *file = window.menuBar()->addMenu("__FILE__");
    QAction *open = file->addAction("__OPEN__");
    QMenu *recent = file->addMenu("__RECENT__");
    QAction *clear = recent->addAction("__CLEAR__");
    clear->setToolTip("__PLAY_TIP__");
    // Parented to the window but reached through the menu bar only: localized once, so the
    // third level of nesting stays.
    auto *once = new QMenu("__DEEP1__", &window);
    window.menuBar()->addMenu(once);

    QToolBar *toolbar = window.addToolBar("__EXPORT__");
    QAction *exportItem = toolbar->addAction("__EXPORT__");
    auto *search = new QLineEdit;
    search->setPlaceholderText("__SEARCH__");
    toolbar->addWidget(search);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *play = new QPushButton("__PLAY__");
    play->setToolTip("__PLAY_TIP__");
    auto *plainTip = new QPushButton("__B__");
    // Two underscores with no key after them are ordinary text and must survive.
    plainTip->setToolTip("Rewind to __ the start");
    auto *table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels({"#", "__SIZE__", "__NOWHERE__"});
    auto *ownItems = new QComboBox;
    ownItems->addItems({"__A__", "plain", "__B__"});
    // The last item is selected so that the test can tell whether rewriting the item texts moves
    // the selection.
    ownItems->setCurrentIndex(2);
    auto *fedItems = new QComboBox;
    // This combo box shows a model supplied from outside, unlike the one above that holds its own
    // items. Such a model is data, not captions, and its placeholder must stay.
    auto *source = new QStringListModel({"__A__"}, fedItems);
    fedItems->setModel(source);
    auto *tabs = new QTabWidget;
    auto *page = new QWidget;
    auto *pageLabel = new QLabel("__LABEL__", page);
    tabs->addTab(page, "__TAB__");
    tabs->setTabToolTip(0, "__PLAY_TIP__");
    auto *group = new QGroupBox("__FILE__");
    // The group box has no layout, so this label can be reached only as a child.
    new QLabel("__A__", group);
    // The layout is already installed on the central widget, so adding a widget here also makes it
    // that widget's child, and the window later deletes them all.
    for (QWidget *w :
         std::initializer_list<QWidget *>{play, plainTip, table, ownItems, fedItems, tabs, group})
        layout->addWidget(w);
    window.setCentralWidget(central);

    auto *dock = new QDockWidget("__TAB__");
    auto *dockLabel = new QLabel("__B__");
    dock->setWidget(dockLabel);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);

    parlandi.localizeWindow(&window);

    EXPECT_EQ(window.windowTitle(), u"Skaldwick – Player"_qs);
    EXPECT_EQ(file->title(), u"File"_qs);
    EXPECT_EQ(open->text(), u"Open…"_qs);
    EXPECT_EQ(recent->title(), u"Open Recent"_qs);
    EXPECT_EQ(clear->text(), u"Clear Menu"_qs);
    EXPECT_EQ(clear->toolTip(), u"Start playing"_qs);
    // One localization makes two passes. A second visit to this menu would have turned __DEEP3__
    // into 3.
    EXPECT_EQ(once->title(), u"1>2>__DEEP3__"_qs);
    EXPECT_EQ(toolbar->windowTitle(), u"Export"_qs);
    EXPECT_EQ(exportItem->text(), u"Export"_qs);
    EXPECT_EQ(search->placeholderText(), u"Search"_qs);
    EXPECT_EQ(play->text(), u"Play"_qs);
    EXPECT_EQ(play->toolTip(), u"Start playing"_qs);
    EXPECT_EQ(plainTip->text(), u"beta"_qs);
    EXPECT_EQ(plainTip->toolTip(), u"Rewind to __ the start"_qs);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), u"#"_qs);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), u"Size"_qs);
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), u"__NOWHERE__"_qs);
    EXPECT_EQ(ownItems->itemText(0), u"alpha"_qs);
    EXPECT_EQ(ownItems->itemText(1), u"plain"_qs);
    EXPECT_EQ(ownItems->itemText(2), u"beta"_qs);
    // The selection has stayed on the item whose text changed.
    EXPECT_EQ(ownItems->currentIndex(), 2);
    EXPECT_EQ(source->stringList(), QStringList{u"__A__"_qs});
    EXPECT_EQ(tabs->tabText(0), u"Files"_qs);
    EXPECT_EQ(tabs->tabToolTip(0), u"Start playing"_qs);
    EXPECT_EQ(pageLabel->text(), u"Volume:"_qs);
    EXPECT_EQ(group->title(), u"File"_qs);
    EXPECT_EQ(group->findChild<QLabel *>()->text(), u"alpha"_qs);
    EXPECT_EQ(dock->windowTitle(), u"Files"_qs);
    EXPECT_EQ(dockLabel->text(), u"beta"_qs);
}

TEST_F(WalkerTest, ButtonMenusAndWidgetItemsInMenusAreWalked) {
    QToolButton button;
    QMenu menu("__FILE__");
    QAction *item = menu.addAction("__OPEN__");
    auto *widgetItem = new QWidgetAction(&menu);
    auto *inMenu = new QLabel("__B__");
    // The label belongs to the action and is shown inside the menu, so the walk has to look into
    // the action for it; the action has no caption of its own here.
    widgetItem->setDefaultWidget(inMenu);
    menu.addAction(widgetItem);
    // The button does not become the owner or parent of the menu, so a walk over the button's
    // children alone would miss it.
    button.setMenu(&menu);
    button.setText("__PLAY__");

    parlandi.localizeView(&button);

    EXPECT_EQ(button.text(), u"Play"_qs);
    EXPECT_EQ(menu.title(), u"File"_qs);
    EXPECT_EQ(item->text(), u"Open…"_qs);
    EXPECT_EQ(inMenu->text(), u"beta"_qs);
}

TEST_F(WalkerTest, ATableViewsHeaderComesFromItsModel) {
    QStandardItemModel model(0, 2);
    // The header texts live in the model, not in the view, so localizing the view rewrites the
    // model, and any other view on it would show the new texts. Display text and tool tip are
    // separate roles, and both are translated.
    model.setHorizontalHeaderLabels({"__SIZE__", "__A__"});
    model.setHeaderData(0, Qt::Horizontal, u"__PLAY_TIP__"_qs, Qt::ToolTipRole);
    QTableView view;
    view.setModel(&model);
    parlandi.localizeView(&view);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"Size"_qs);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"alpha"_qs);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), u"Start playing"_qs);
}

TEST_F(WalkerTest, TextViewsKeepTheirFormatting) {
    QTextEdit rich;
    rich.setHtml("<p><b>__A__</b> __NAMED__</p>");
    QPlainTextEdit plain(u"__A__\n__B__"_qs);
    QWidget box;
    auto *layout = new QVBoxLayout(&box);
    // Adding the two editors makes them children of box, although they are local variables.
    layout->addWidget(&rich);
    layout->addWidget(&plain);

    parlandi.localizeView(&box);

    EXPECT_EQ(rich.toPlainText(), u"alpha Skaldwick rocks"_qs);
    QTextCursor cursor(rich.document());
    // The result starts with alpha and a space, 6 characters, so position 3 lies in the bold word
    // and position 8 in Skaldwick, which was never bold.
    cursor.setPosition(3);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(8);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(plain.toPlainText(), u"alpha\nbeta"_qs);
    layout->removeWidget(&rich);
    layout->removeWidget(&plain);
    // box is declared last and destroyed first, and it would delete its children, which live on
    // the stack. Taking them out of the layout does not change their parent, so that is undone
    // here.
    rich.setParent(nullptr);
    plain.setParent(nullptr);
}

TEST_F(WalkerTest, FormsMatricesAndSegmentsAreWalkedWithWhatLiesBesideThem) {
    QWidget prefs;
    auto *form = new QFormLayout(&prefs);
    auto *volume = new QLineEdit;
    volume->setPlaceholderText("__SEARCH__");
    // A layout is not a widget, so the button is reached by going through the nested layout or as
    // a child of the form's widget.
    auto *inner = new QHBoxLayout;
    auto *nested = new QPushButton("__PLAY__");
    inner->addWidget(nested);
    // addRow makes a label from the text, which is why the checks below fetch the labels back from
    // the form.
    form->addRow("__LABEL__", volume);
    form->addRow("__TAB__", inner);
    auto *outside = new QLabel("__A__", &prefs); // a child the layout does not manage

    QWidget grid;
    auto *cells = new QGridLayout(&grid);
    auto *wide = new QPushButton("__A__");
    auto *second = new QPushButton("__B__");
    second->setToolTip("__PLAY_TIP__");
    // One button covers two cells and the cell at row 1, column 0 stays empty, so the walk must
    // cope with both.
    cells->addWidget(wide, 0, 0, 1, 2);
    cells->addWidget(second, 1, 1);

    QTabBar segments;
    segments.addTab("__PLAY__");
    segments.setTabToolTip(0, "__PLAY_TIP__");
    segments.addTab("kept");

    parlandi.localizeView(&prefs);
    parlandi.localizeView(&grid);
    parlandi.localizeView(&segments);

    EXPECT_EQ(qobject_cast<QLabel *>(form->itemAt(0, QFormLayout::LabelRole)->widget())->text(),
              u"Volume:"_qs);
    EXPECT_EQ(qobject_cast<QLabel *>(form->itemAt(1, QFormLayout::LabelRole)->widget())->text(),
              u"Files"_qs);
    EXPECT_EQ(volume->placeholderText(), u"Search"_qs);
    EXPECT_EQ(nested->text(), u"Play"_qs);
    EXPECT_EQ(outside->text(), u"alpha"_qs);
    EXPECT_EQ(wide->text(), u"alpha"_qs);
    EXPECT_EQ(second->text(), u"beta"_qs);
    EXPECT_EQ(second->toolTip(), u"Start playing"_qs);
    EXPECT_EQ(segments.tabText(0), u"Play"_qs);
    EXPECT_EQ(segments.tabToolTip(0), u"Start playing"_qs);
    EXPECT_EQ(segments.tabText(1), u"kept"_qs);
}

TEST_F(WalkerTest, ATitleSetsTheFirstPropertyOnlyWhenItsKeyIsTranslated) {
    QWidget window;
    // The button has a parent, so it is no window and its first property is the text.
    QPushButton state("current", &window);
    state.setToolTip("__PLAY_TIP__");
    parlandi.localizeObject(&state, u"__NOWHERE__"_qs);
    EXPECT_EQ(state.text(), u"current"_qs);
    EXPECT_EQ(state.toolTip(), u"__PLAY_TIP__"_qs); // the walk ended at the first property
    parlandi.localizeObject(&state, u"__PLAY__"_qs);
    EXPECT_EQ(state.text(), u"Play"_qs);
    EXPECT_EQ(state.toolTip(), u"__PLAY_TIP__"_qs);
    // Without a given title the walk does not end early, so the tool tip is translated as well.
    parlandi.localizeObject(&state);
    EXPECT_EQ(state.toolTip(), u"Start playing"_qs);
    // A null object is accepted and nothing happens.
    parlandi.localizeObject(nullptr, u"__PLAY__"_qs);

    // A widget without a parent is a window: its title comes first.
    window.setWindowTitle("old");
    parlandi.localizeObject(&window, u"__WINDOW__"_qs);
    EXPECT_EQ(window.windowTitle(), u"Player"_qs);
}

TEST_F(WalkerTest, ASetterThatThrowsIsSkipped) {
    Refusing titled;
    parlandi.localizeObject(&titled, u"__PLAY__"_qs);
    EXPECT_EQ(titled.text(), u"Play"_qs); // the title refused, so the next property took it
    Refusing untitled;
    // Without a given title both properties are tried; the exception from the first must not keep
    // the second from being translated.
    parlandi.localizeObject(&untitled);
    EXPECT_EQ(untitled.text(), u"beta"_qs);
}

TEST_F(WalkerTest, RichTextLabelsKeepTheirMarkupAndShowTranslationsAsText) {
    writeTable("en", "Localizable", {{"__A__", "alpha"}, {"__AMP__", "Fish & <Chips>"}});
    QWidget window;
    QLabel label("<b>__A__</b> &amp; __AMP__", &window);
    label.setTextFormat(Qt::RichText);
    parlandi.localizeObject(&label);
    // The label's own tags and its &amp; stay as markup, while the inserted translation is
    // escaped: & becomes &amp; and <Chips> becomes &lt;Chips&gt;. Unescaped, it would be read as a
    // tag and vanish from view.
    EXPECT_EQ(label.text(), u"<b>alpha</b> &amp; Fish &amp; &lt;Chips&gt;"_qs);

    // A given title replaces the whole text, the old tags included, and is escaped because the
    // label still reads its text as rich.
    parlandi.localizeObject(&label, u"__AMP__"_qs);
    EXPECT_EQ(label.text(), u"Fish &amp; &lt;Chips&gt;"_qs);

    QLabel detected("<i>__AMP__</i>", &window); // rich text recognized by its markup
    parlandi.localizeObject(&detected);
    EXPECT_EQ(detected.text(), u"<i>Fish &amp; &lt;Chips&gt;</i>"_qs);
    QLabel plain("__AMP__", &window);
    parlandi.localizeObject(&plain);
    // This text has no markup, so the translation goes in unescaped; escaping would show the
    // entities to the user.
    EXPECT_EQ(plain.text(), u"Fish & <Chips>"_qs);
}

} // namespace
} // namespace loctest

#include "walkers_test.moc"
