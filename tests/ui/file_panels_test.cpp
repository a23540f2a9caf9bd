// Qt's file panels as the application runs them: what they show, and what they answer.

#include "tests/support/temp_dir.h"
#include "ui/file_panels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace uitest {
namespace {

const ui::OpenPanelRequest kRequest{
    nullptr,
    QStringLiteral("Open"),
    {QStringLiteral("Sounds (*.acm *.wav)"), QStringLiteral("All files (*)")}};

// Runs the Open panel; `user` acts on it from within its modal loop, once it shows.
ui::PanelAnswer runOpenPanel(std::function<void(QFileDialog *)> user) {
    QTimer::singleShot(0, [user] {
        auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!panel) {
            ADD_FAILURE() << "no Open panel";
            QCoreApplication::exit(3); // ends the panel's loop too
            return;
        }
        user(panel);
    });
    return ui::QtFilePanels().runModalOpenPanel(kRequest);
}

TEST(QtFilePanelsTest, TheOpenPanelChoosesExistingFilesThroughTheFirstFilter) {
    QFileDialog panel;
    ui::QtFilePanels::configureOpenPanel(panel, kRequest);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Open"));
    EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(panel.nameFilters(), kRequest.nameFilters);
    EXPECT_EQ(panel.selectedNameFilter(), kRequest.nameFilters.first());
    EXPECT_FALSE(panel.testAttribute(Qt::WA_QuitOnClose));
}

TEST(QtFilePanelsTest, TheOpenPanelAnswersTheChosenFileOrCancel) {
    support::TempDir dir;
    const QString path = QString::fromStdString(dir.write("chosen.acm", std::string("x")));
    const ui::PanelAnswer chosen = runOpenPanel([&dir](QFileDialog *panel) {
        panel->setDirectory(QString::fromStdString(dir.path().string()));
        panel->findChild<QLineEdit *>("fileNameEdit")->setText(QStringLiteral("chosen.acm"));
        static_cast<QDialog *>(panel)->accept(); // as the Open button does
    });
    EXPECT_EQ(chosen.returnCode, 1);
    EXPECT_EQ(chosen.paths, QStringList{path});

    const ui::PanelAnswer cancelled = runOpenPanel([](QFileDialog *panel) { panel->reject(); });
    EXPECT_EQ(cancelled.returnCode, 0);
    EXPECT_TRUE(cancelled.paths.isEmpty());
}

} // namespace
} // namespace uitest
