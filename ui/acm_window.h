#pragma once

// The document window. Its delegate is the document. The space bar anywhere in the window (any
// modifiers, whatever widget has the focus) never reaches a control: it toggles play and pause
// once, when the key is released.

#include <QMainWindow>

namespace ui {
class WindowDelegate;
}

class ACMWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ACMWindow(QWidget *parent = nullptr);
    ~ACMWindow() override;

    void setDelegate(ui::WindowDelegate *delegate) { _delegate = delegate; }
    ui::WindowDelegate *delegate() const { return _delegate; }

    // Every key event meant for a widget of this window comes here first (through an event
    // filter on the application). True when the event ends here; false passes it on.
    bool sendEvent(QEvent *event);

signals:
    // After the delegate's windowWillClose; the document framework forgets the document.
    void didClose();
    // After the delegate's windowDidBecomeMain.
    void didBecomeMain();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ui::WindowDelegate *_delegate = nullptr;
    bool _closed = false; // a window closes once; later close requests change nothing
};
