#pragma once

// One play of an input through its renderer and audio output, on the main loop: a status line
// with position, total and epilogue state, the keys of a terminal, the requested ending, and the
// end of the process with the end of play.

#include "cli/playback_input.h"
#include "playback/acm_delegate.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace event_loop {
class TerminationSignals;
}

namespace cli {

class RawTerminal;

struct PlayOptions {
    bool loop = false;
    double volume = 0.5;
    std::optional<double> endAfter; // seconds of play before the ending is requested
};

class PlaySession : public ACM {
public:
    PlaySession(PlaybackInput input, const PlayOptions &options);
    ~PlaySession() override;

    // Plays until the end of play, q or a stop signal; returns the exit status, or why play could
    // not start.
    base::Result<int> run();

    void acmDidFinishPlaying(ACMRenderer *) override;
    void acmProgress(ACMRenderer *) override;
    void acmEpilogueStateChanged(ACMRenderer *) override;

private:
    // Position, whole and epilogue entry from the renderer's counters.
    void refresh();
    void readKeys();
    void togglePause();
    void requestEnding();
    void end(int status, const QString &how);
    void armEndTimer();

    // Frames as "H:MM:SS".
    QString timeText(uint64_t frames) const;
    QString statusLine() const;
    void showStatus();
    void event(const QString &what);

    PlaybackInput _input;
    ACMRenderer &_renderer;
    PlayOptions _options;
    const bool _live; // standard output is a terminal: one line redrawn in place
    QString _shown;
    uint64_t _position = 0;
    uint64_t _whole = 0;
    int32_t _state = 0;
    std::optional<uint64_t> _epilogueOf; // the entry whose epilogue played last
    bool _paused = false;
    bool _endingRequested = false;
    bool _ended = false;
    int _status = 0;

    QTimer _endTimer;
    QElapsedTimer _sinceResume;
    qint64 _endRemainingMs = 0;
    std::unique_ptr<RawTerminal> _terminal;
    std::unique_ptr<QSocketNotifier> _keys;
    std::unique_ptr<event_loop::TerminationSignals> _signals;
};

} // namespace cli
