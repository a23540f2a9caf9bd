#pragma once

// A call on the main thread asked for from any thread, one waiting at most: the calls asked for
// while one waits are answered by it. A member of what it calls into, so that a call still
// waiting goes with it. It posts through a signal queued to itself, whose slot the main thread
// made: a functor handed over from another thread would be read there unordered.

#include <QObject>

#include <atomic>
#include <functional>

class QueuedCall : public QObject {
    Q_OBJECT

public:
    // Made on the main thread.
    explicit QueuedCall(std::function<void()> call) {
        connect(
            this, &QueuedCall::posted, this,
            [this, call = std::move(call)] {
                _pending = false;
                call();
            },
            Qt::QueuedConnection);
    }

    void post() {
        if (!_pending.exchange(true)) emit posted();
    }

signals:
    void posted();

private:
    std::atomic<bool> _pending{false};
};
