// Qt's file dialogs as the application runs them: what they show, and what they answer.

#include "tests/support/temp_dir.h"
#include "ui/file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace uitest {
namespace {

const ui::OpenDialogRequest kRequest{
    nullptr,
    QStringLiteral("Open"),
    {QStringLiteral("Sounds (*.acm *.wav)"), QStringLiteral("All files (*)")}};

// Runs the Open dialog; `user` acts on it from within its modal loop, once it shows.
ui::DialogAnswer runOpenDialog(std::function<void(QFileDialog *)> user) {
    QTimer::singleShot(0, [user] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no Open dialog";
            QCoreApplication::exit(3); // ends the dialog's loop too
            return;
        }
        user(dialog);
    });
    return ui::QtFileDialogs().runOpenDialog(kRequest);
}

TEST(QtFileDialogsTest, TheOpenDialogChoosesExistingFilesThroughTheFirstFilter) {
    QFileDialog dialog;
    ui::QtFileDialogs::configureOpenDialog(dialog, kRequest);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog.nameFilters(), kRequest.nameFilters);
    EXPECT_EQ(dialog.selectedNameFilter(), kRequest.nameFilters.first());
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_QuitOnClose));
}

TEST(QtFileDialogsTest, TheOpenDialogAnswersTheChosenFileOrCancel) {
    support::TempDir dir;
    const QString path = QString::fromStdString(dir.write("chosen.acm", std::string("x")));
    const ui::DialogAnswer chosen = runOpenDialog([&dir](QFileDialog *dialog) {
        dialog->setDirectory(QString::fromStdString(dir.path().string()));
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(QStringLiteral("chosen.acm"));
        static_cast<QDialog *>(dialog)->accept(); // as the Open button does
    });
    EXPECT_TRUE(chosen.accepted);
    EXPECT_EQ(chosen.paths, QStringList{path});

    const ui::DialogAnswer cancelled = runOpenDialog([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(cancelled.accepted);
    EXPECT_TRUE(cancelled.paths.isEmpty());
}

} // namespace
} // namespace uitest
