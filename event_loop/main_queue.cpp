#include "event_loop/main_queue.h"

#include "playback/main_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace event_loop {
namespace {

class QtMainQueue : public playback::MainQueue {
public:
    void post(std::function<void()> closure) override {
        // Without an application (before it is made or after it is gone) there is no loop to
        // run the work, so it is dropped.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(closure), Qt::QueuedConnection);
    }
};

} // namespace

void installMainQueue() {
    // Lives for the process: renderers may post to it until the very end.
    static QtMainQueue *queue = new QtMainQueue;
    playback::setMainQueue(queue);
}

} // namespace event_loop
