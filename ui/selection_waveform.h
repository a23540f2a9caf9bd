#pragma once

// The waveform of the sound a window's selection stands for (the archive and game windows'
// selected entry), for its waveform view: its peaks come from one decode of the entry's bytes on a
// worker thread of its own, and are shown as far as they are in. A new selection drops the request
// of the one before, begun or not: the worker goes on to the latest and tells nothing of the
// others. The worker fetches and decodes; the main thread does neither.
//
// A document holds one and answers waveformLayout with its layout (ui/catalog_document.h),
// declared after what its fetches read, so that the worker has ended before that goes.

#include "base/bytes.h"
#include "base/result.h"
#include "ui/queued_call.h"
#include "waveform/waveform.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace playback {
class Peaks;
}

class SelectionWaveform : public QObject {
    Q_OBJECT

public:
    // Runs on the worker: the entry's bytes, or why there are none.
    using Fetch = std::function<base::Result<base::Bytes>()>;

    explicit SelectionWaveform(QObject *parent = nullptr);
    // The worker stops after the stretch it decodes and is waited for.
    ~SelectionWaveform() override;

    // Main thread: the entry shown from now on, whose bytes fetch gives; none shows nothing. The
    // entry shown already changes nothing.
    void select(std::optional<uint32_t> entry, Fetch fetch);
    std::optional<uint32_t> entry() const { return _entry; }
    // The entry's sound as far as its peaks are in: nothing until the worker has opened it, or
    // when its bytes hold no sound.
    waveform::Layout layout() const;

    // Called on the worker as it takes up a request, before it fetches: a test holds it there
    // (until the stop token says the worker is to end).
    using Step = std::function<void(uint32_t entry, const std::stop_token &stop)>;
    static void setStep(Step step);

signals:
    // The entry shown changed, or more of its peaks came in.
    void changed();

private:
    struct Request {
        uint64_t number = 0; // 0 for none
        uint32_t entry = 0;
        Fetch fetch;
    };

    void work(const std::stop_token &stop);
    // On the worker: the request is no longer the latest.
    bool dropped(uint64_t number, const std::stop_token &stop) const;
    // On the worker: tells the main thread of the peaks it opened for a request (where a request
    // dropped meanwhile shows nothing), or that more of them came in.
    void post(uint64_t number, std::shared_ptr<const playback::Peaks> peaks);
    // On the main thread: what the worker told.
    void takeNews();

    std::optional<uint32_t> _entry;
    std::shared_ptr<const playback::Peaks> _peaks;

    mutable std::mutex _mutex;
    std::condition_variable_any _wake;
    Request _wanted; // the latest request, under _mutex
    struct Opened {
        uint64_t number = 0;
        std::shared_ptr<const playback::Peaks> peaks;
    } _opened;                        // the peaks the worker opened last, under _mutex
    std::atomic<uint64_t> _latest{0}; // the latest request's number
    QueuedCall _news{[this] { takeNews(); }};
    std::jthread _worker; // last: it goes first
};
