#include "playback/notifications.h"

#include "playback/audio_log.h"
#include "playback/renderer.h"
#include "playback/voice.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace playback {
namespace {

// A renderer as it was enrolled: a new one at the address of one that went is another renderer.
struct Enrolled {
    ACMRenderer *renderer;
    uint64_t serial;
    bool operator==(const Enrolled &) const = default;
};

std::vector<Enrolled> &enrolled() {
    static std::vector<Enrolled> renderers;
    return renderers;
}

std::function<void()> &wakeUp() {
    static std::function<void()> function;
    return function;
}

bool stillEnrolled(const Enrolled &e) {
    const std::vector<Enrolled> &now = enrolled();
    return std::find(now.begin(), now.end(), e) != now.end();
}

} // namespace

void enrolRenderer(ACMRenderer *renderer) {
    static uint64_t serial = 0;
    enrolled().push_back({renderer, ++serial});
}

void withdrawRenderer(ACMRenderer *renderer) {
    std::erase_if(enrolled(), [renderer](const Enrolled &e) { return e.renderer == renderer; });
}

void setDeliveryWakeUp(std::function<void()> function) {
    wakeUp() = std::move(function);
}

void wakeUpDelivery() {
    if (wakeUp()) wakeUp()();
}

bool deliverNotifications() {
    drainAudioLog();
    // A delegate may build or end renderers, this one included, in any of these calls: each is
    // made only while its renderer is still enrolled, and news noted meanwhile waits for the
    // next delivery.
    const std::vector<Enrolled> renderers = enrolled();
    for (const Enrolled &e : renderers) {
        ACMRenderer *r = e.renderer;
        if (!stillEnrolled(e)) continue;
        const uint32_t changes = r->_playlist->epilogueChanges();
        while (r->_epilogueChangesDelivered != changes) {
            ++r->_epilogueChangesDelivered;
            ACM *delegate = r->delegate();
            if (delegate) delegate->acmEpilogueStateChanged(r);
            if (!stillEnrolled(e)) break;
        }
        if (!stillEnrolled(e)) continue;
        if (r->_voice->progressNoted.exchange(false, std::memory_order_relaxed)) {
            ACM *delegate = r->delegate();
            if (delegate) delegate->acmProgress(r);
        }
        if (!stillEnrolled(e)) continue;
        if (const uint32_t ends = r->_playlist->endsOfPlay(); r->_endsOfPlayDelivered != ends) {
            r->_endsOfPlayDelivered = ends;
            if (ACM *delegate = r->delegate()) delegate->acmDidFinishPlaying(r);
        }
    }
    return std::any_of(enrolled().begin(), enrolled().end(),
                       [](const Enrolled &e) { return e.renderer->playing(); });
}

} // namespace playback
