#pragma once

// The renderer's delegate. Every notification arrives on the main thread when the main thread
// delivers what was noted (playback/notifications.h), after the fact: a receiver asks the
// renderer for its state instead of trusting the moment. A delegate overrides the notifications it
// wants; the others do nothing.

class ACMRenderer;

class ACM {
public:
    virtual ~ACM() = default;

    // Play has ended (the playlist or an epilogue). Sent to every delegate; it can arrive again
    // for the same ending until the output is stopped.
    virtual void acmDidFinishPlaying(ACMRenderer *) {}

    // After output buffers were rendered (coalesced: at most one is waiting at a time).
    virtual void acmProgress(ACMRenderer *) {}

    // The epilogue state took a new value.
    virtual void acmEpilogueStateChanged(ACMRenderer *) {}

    // Synchronously on the exporting thread, after each block of a playlist entry is written.
    virtual void acmExportProgress(ACMRenderer *) {}
};
