#pragma once

// What a document window tells its delegate (the document). All on the main thread.

class ACMWindow;
class QObject;

namespace ui {

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;

    // The window became the active one (brought to the front).
    virtual void windowDidBecomeMain(ACMWindow *) {}
    // The window is closing; it goes away with its document right after.
    virtual void windowWillClose(ACMWindow *) {}

    // The space bar went down and up in the window; the window is the argument. Sent only to
    // a delegate that answers it.
    virtual void windowDidReceiveSpace(QObject *) {}
    virtual bool answersWindowDidReceiveSpace() const { return false; }
};

} // namespace ui
