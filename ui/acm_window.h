#pragma once

// The document window. It tells what happens to it by signals, which its document's window class
// connects: it became the active window, it is closing, the space bar was released in it, files
// were dropped on it. The space bar anywhere in the window (any modifiers, whatever widget has the
// focus) never reaches a control: it is told once, when the key is released.

#include <QMainWindow>
#include <QStringList>

class ACMWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ACMWindow(QWidget *parent = nullptr);
    ~ACMWindow() override;

    // Every key event meant for a widget of this window comes here first (through an event
    // filter on the application). True when the event ends here; false passes it on.
    bool filterKeyEvent(QEvent *event);

signals:
    // The window became the active one (brought to the front).
    void activated();
    // The space bar went down and up in the window.
    void spaceBarReleased();
    // The window is closing (once): its document stops. closed() follows, after which the
    // document framework forgets the document.
    void closing();
    void closed();
    // Local files dropped on the window, in their order; once the drop is over.
    void filesDropped(const QStringList &files);
    // The window has been painted for the first time.
    void firstPainted();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool _closed = false; // a window closes once; later close requests change nothing
    bool _painted = false;
};
