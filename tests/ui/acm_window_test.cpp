/*
 * Checks that Space in a document window toggles playback instead of typing, and that the rounded
 * panel paints as expected. The fixture opens a document and gives its text field the focus, the
 * place where a space would otherwise land. Tests then send keys to that field and look at both
 * the playing state and the text. Playback starts out stopped, so each full press and release
 * should flip it.
 */
#include "tests/ui/gui_fixture.h"

#include "ui/acm_window.h"
#include "ui/old_yaller.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace uitest {
namespace {

// Builds the event by hand to set the auto-repeat flag. sendEvent delivers it before returning, so
// the result can be checked at once.
void sendKey(QWidget *to, QEvent::Type type, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    QKeyEvent event(type, Qt::Key_Space, modifiers, QStringLiteral(" "), autoRepeat);
    QApplication::sendEvent(to, &event);
}

class ACMWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        doc = open<TestDocument>(writeACM(dir, "tone.acm", 8192));
        ASSERT_TRUE(doc);
        // A widget has the focus only in the active window, so this comes before setFocus.
        activate(doc->window());
        field = doc->noteField();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
    }
    TestDocument *doc = nullptr;
    QLineEdit *field = nullptr;
};

TEST_F(ACMWindowTest, HeldSpaceTogglesOnceAtTheRealRelease) {
    sendKey(field, QEvent::KeyPress, Qt::NoModifier, false);
    // A held key arrives as release and press pairs marked as repeats. None of these releases may
    // toggle.
    for (int i = 0; i < 5; ++i) {
        sendKey(field, QEvent::KeyRelease, Qt::NoModifier, true);
        sendKey(field, QEvent::KeyPress, Qt::NoModifier, true);
    }
    EXPECT_FALSE(doc->playing());
    sendKey(field, QEvent::KeyRelease, Qt::NoModifier, false);
    EXPECT_TRUE(doc->playing());
    EXPECT_EQ(field->text(), QString());

    // A second full stroke stops playback, which shows that the repeats left no state behind.
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_FALSE(doc->playing());
}

TEST_F(ACMWindowTest, SpaceWithModifiersCountsAndNeverReachesTheField) {
    const Qt::KeyboardModifiers table[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                           Qt::ShiftModifier | Qt::MetaModifier};
    // Carried from one stroke to the next: the four combinations should give playing, stopped,
    // playing, stopped.
    bool expected = false;
    for (Qt::KeyboardModifiers modifiers : table) {
        QTest::keyClick(field, Qt::Key_Space, modifiers);
        expected = !expected;
        EXPECT_EQ(doc->playing(), expected) << modifiers;
    }
    EXPECT_EQ(field->text(), QString());
}

// The counterpart of the Space tests: letters and Backspace still edit the field and leave
// playback alone.
TEST_F(ACMWindowTest, OtherKeysReachTheControls) {
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_FALSE(doc->playing());
}

TEST_F(ACMWindowTest, NoShortcutFiresOnSpace) {
    auto *action = new QAction(doc->window());
    action->setShortcut(Qt::Key_Space);
    doc->window()->addAction(action);
    int fired = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++fired; });
    // keyClick offers the press to shortcuts before delivering it, which sendKey's direct event
    // does not, so the action had a real chance to fire.
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(doc->playing());
}

TEST_F(ACMWindowTest, AWindowThatNobodyListensToDoesNothingOnSpace) {
    ACMWindow bare;
    auto *bareField = new QLineEdit;
    // The window takes ownership of the field.
    bare.setCentralWidget(bareField);
    bare.show();
    activate(&bare);
    bareField->setFocus();
    QTest::keyClick(bareField, Qt::Key_Space);
    // The space is swallowed even with nothing connected, so "a b" arrives as "ab", and the other
    // window's document stays stopped.
    QTest::keyClicks(bareField, "a b");
    EXPECT_EQ(bareField->text(), QStringLiteral("ab"));
    EXPECT_FALSE(doc->playing());
}

TEST(OldYallerTest, DrawsARoundedPanel) {
    OldYaller panel;
    panel.setFixedSize(100, 40);
    QImage image(panel.size(), QImage::Format_ARGB32);
    // White shows through wherever the panel paints nothing, which is what the corner check relies
    // on.
    image.fill(Qt::white);
    panel.render(&image, {}, {}, QWidget::DrawChildren); // no window background
    EXPECT_EQ(image.pixel(50, 20), qRgb(240, 250, 201));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)); // outside the rounded corner
    // The dark olive outline just inside the edge.
    const QRgb edge = image.pixel(1, 20);
    // Bounds instead of an exact colour: white (green 255) and the panel's fill (green 250) both
    // fail the first, and the second asks for more green than red.
    EXPECT_LT(qGreen(edge), 200);
    EXPECT_LT(qRed(edge), qGreen(edge));
}

} // namespace
} // namespace uitest
