// Qt's file dialogs as the application runs them: what they show, and what they answer.

#include "tests/support/temp_dir.h"
#include "ui/file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>

#include <functional>

namespace uitest {
namespace {

const ui::OpenDialogRequest kRequest{
    nullptr,
    QStringLiteral("Open"),
    {QStringLiteral("Sounds (*.acm *.wav)"), QStringLiteral("All files (*)")}};

// Runs the Open dialog; `user` acts on it from within its modal loop, once it shows.
class DialogUser : public QObject {
public:
    explicit DialogUser(std::function<void(QFileDialog *)> user) : _user(std::move(user)) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (!dialog || event->type() != QEvent::Show) return false;
        qApp->removeEventFilter(this);
        // Queued to the dialog, so that it acts in the modal loop the dialog is shown for.
        QMetaObject::invokeMethod(
            dialog, [this, dialog] { _user(dialog); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void(QFileDialog *)> _user;
};

ui::DialogAnswer runOpenDialog(std::function<void(QFileDialog *)> user) {
    const DialogUser watching(std::move(user));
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
