#pragma once

// How the renderers' news reaches the main thread. The audio thread only notes it, in atomic
// flags and counters of the renderer; the main thread collects what was noted and hands it to the
// delegates: the windows and the command-line tool from a timer of their event loop at display
// rate, the tests by hand. Nothing is allocated, locked or waited for on the audio thread.

#include <functional>

class ACMRenderer;

namespace playback {

// Main thread: logs the lines the audio thread left (playback/audio_log.h), then hands every live
// renderer's noted notifications to its delegate: epilogue state changes, one per change; then
// progress; then the end of play. True while a renderer plays, so that more will come.
bool deliverNotifications();

// Main thread: called whenever a renderer starts to play, so that the event loop starts
// collecting again. An empty function removes it.
void setDeliveryWakeUp(std::function<void()> wakeUp);

// For ACMRenderer, on the main thread: the renderers delivered to, from construction to
// destruction, and the wake-up when one starts.
void enrolRenderer(ACMRenderer *renderer);
void withdrawRenderer(ACMRenderer *renderer);
void wakeUpDelivery();

} // namespace playback
