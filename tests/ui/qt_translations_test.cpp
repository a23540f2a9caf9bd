// Qt's own words in the application's panels follow the language of the string tables.
#include "base/languages.h"
#include "localization/qt_translations.h"
#include "ui/file_dialogs.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace uitest {
namespace {

// Texts as the widgets hold them, including the & that marks a shortcut letter, as in
// "Datei&name:".
struct PanelWords {
    QString lookIn, fileName, fileType, accept, reject;
};

// Looks the parts up by the object names inside Qt's own widget dialog. Without a button box it
// records a failure and returns empty words rather than dereferencing null.
PanelWords wordsOf(QFileDialog &panel) {
    auto *buttons = panel.findChild<QDialogButtonBox *>("buttonBox");
    EXPECT_NE(buttons, nullptr);
    if (!buttons) return {};
    return {panel.findChild<QLabel *>("lookInLabel")->text(),
            panel.findChild<QLabel *>("fileNameLabel")->text(),
            panel.findChild<QLabel *>("fileTypeLabel")->text(),
            buttons
                ->button(panel.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                       : QDialogButtonBox::Save)
                ->text(),
            buttons->button(QDialogButtonBox::Cancel)->text()};
}

// Builds a new panel on each call, so its words come from the translations installed last; the
// returned strings outlive it.
PanelWords openPanelWords() {
    QFileDialog panel;
    ui::QtFileDialogs::configureOpenDialog(panel, {nullptr, QStringLiteral("Open"), {}});
    return wordsOf(panel);
}

PanelWords saveSheetWords() {
    // The caller owns the returned sheet, so the unique_ptr deletes it once its words are copied.
    std::unique_ptr<QFileDialog> sheet(ui::QtFileDialogs::makeSaveDialog(
        {nullptr, QStringLiteral("Export"), {}, QStringLiteral("x"), {}}));
    return wordsOf(*sheet);
}

class QtTranslationsTest : public ::testing::Test {
protected:
    void install(std::vector<std::string> languages) {
        // The provider outlives this call, hence the capture by copy. It is set before the
        // translations are installed so that they can follow the new list.
        base::setPreferredLanguagesProvider([languages] { return languages; });
        localization::installQtTranslations();
    }
    // The provider and translations are shared by the whole program, so English is put back for
    // later tests.
    void TearDown() override { install({"en"}); }
};

TEST_F(QtTranslationsTest, TheOpenPanelAndTheSaveSheetReadTheTablesLanguage) {
    install({"en"});
    // These English words are also the baseline for the comparisons below.
    const PanelWords open = openPanelWords(), save = saveSheetWords();
    EXPECT_EQ(open.lookIn, u"Look in:"_qs);
    EXPECT_EQ(save.accept, u"&Save"_qs);

    // Qt's German, not the English panels: a language the tables speak, given as a region.
    install({"de-AT"});
    const PanelWords openDe = openPanelWords(), saveDe = saveSheetWords();
    EXPECT_EQ(openDe.lookIn, u"Suchen in:"_qs);
    EXPECT_EQ(openDe.fileName, u"Datei&name:"_qs);
    EXPECT_EQ(openDe.fileType, u"Dateien des Typs:"_qs);
    EXPECT_EQ(openDe.accept, u"&Öffnen"_qs);
    EXPECT_EQ(openDe.reject, u"Abbrechen"_qs);
    EXPECT_EQ(saveDe.accept, u"S&peichern"_qs);
    // Checks each of the ten German texts against all six English ones, 60 pairs, so one left
    // untranslated fails even where no exact wording is expected above.
    for (const PanelWords *words : {&openDe, &saveDe})
        for (const QString *german :
             {&words->lookIn, &words->fileName, &words->fileType, &words->accept, &words->reject})
            for (const QString &english :
                 {open.lookIn, open.fileName, open.fileType, open.accept, open.reject, save.accept})
                EXPECT_NE(*german, english);

    // A language the tables lack is not Qt's either: the panels read English again.
    install({"xx"});
    // Coming straight after German, this also shows that the earlier translation no longer
    // applies.
    EXPECT_EQ(openPanelWords().lookIn, u"Look in:"_qs);
}

} // namespace
} // namespace uitest
