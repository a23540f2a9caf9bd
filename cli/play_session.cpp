/*
 * Runs one play on Qt's event loop. run() prepares the renderer, signals, keys and timer, then
 * blocks in exec() while callbacks do the rest. The ways to stop once the loop runs meet in end(),
 * which records the status and leaves the loop; run() then takes everything down. Position and
 * total are cached by refresh(), because the renderer's counters are reset when play ends. On a
 * terminal one line is redrawn in place; otherwise separate event lines are written.
 */
#include "cli/play_session.h"

#include "cli/terminal.h"
#include "event_loop/termination_signals.h"
#include "playback/renderer.h"
#include "playback/sdl_audio_output.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

QString stateText(int32_t state) {
    switch (state) {
    case EpilogueWillPlay:
        return "will play";
    case EpilogueAtEnd:
        return "at the end";
    case EpiloguePlaying:
        return "playing";
    default:
        return "none";
    }
}

} // namespace

// The renderer reference is taken from the member _input, since the parameter has been moved from.
// This relies on _input being declared before _renderer in the class.
PlaySession::PlaySession(PlaybackInput input, const PlayOptions &options)
    : _input(std::move(input)), _renderer(*_input.opened.renderer), _options(options),
      _live(isTerminal(STDOUT_FILENO)) {
    _endTimer.setSingleShot(true);
    QObject::connect(&_endTimer, &QTimer::timeout, [this] { requestEnding(); });
}

PlaySession::~PlaySession() {
    // Members are destroyed after this body, so the renderer must stop calling this object first.
    _renderer.setDelegate(nullptr);
}

base::Result<int> PlaySession::run() {
    _renderer.setDelegate(this);
    _renderer.setAmp(_options.volume);
    // As a document does when its window opens: looping off puts a playlist with a final
    // ending into EpilogueAtEnd.
    _renderer.setDoesLoop(_options.loop);

    // SIGPIPE too: the reader of the output has gone. Play then ends as with the q key.
    _signals = std::make_unique<event_loop::TerminationSignals>(
        std::initializer_list<int>{SIGINT, SIGTERM, SIGHUP, SIGPIPE},
        [this](int signal) { end(128 + signal, signal == SIGINT ? "interrupted" : "terminated"); });
    _terminal = std::make_unique<RawTerminal>();
    // Without an active raw terminal no keys are read, and play ends by a signal, the end timer or
    // the end of the music.
    if (_terminal->active()) {
        _keys = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(_keys.get(), &QSocketNotifier::activated, [this] { readKeys(); });
    }

    _renderer.start();
    if (!_renderer.playing()) {
        _renderer.setDelegate(nullptr);
        return failureAbout(_input.label, "the audio output cannot be started");
    }
    // The device is opened by start, which is where the silent fallback happens.
    if (playback::fellBackToSilence())
        printWarning("no audio device could be opened; playing silently");
    // The baseline for acmEpilogueStateChanged, which ignores a notification that brings the same
    // state again.
    _state = _renderer.epilogueState();
    _whole = _renderer.totalPCM() + _renderer.totalEpiloguePCM();
    if (_options.endAfter) {
        _endRemainingMs = static_cast<qint64>(std::llround(*_options.endAfter * 1000.0));
        armEndTimer();
    }
    if (_live)
        showStatus();
    else
        event(QString("playing %1 (%2)").arg(_input.label, timeText(_whole)));

    QCoreApplication::exec();

    // Reached once end() has made exec() return. The helpers whose callbacks capture this session
    // are released here, before the status is handed back.
    _renderer.stop();
    _renderer.setDelegate(nullptr);
    _keys.reset();
    _terminal.reset();
    _signals.reset();
    return _status;
}

// Called at the start and after each pause with the time still left. With 5000 ms to go and a
// pause after 2000, the next call arms 3000. If a pause comes after the time is up but before the
// timeout is delivered, the rest is negative; it is raised to 0 and fires at once.
void PlaySession::armEndTimer() {
    _sinceResume.start();
    _endTimer.start(static_cast<int>(std::max<qint64>(_endRemainingMs, 0)));
}

void PlaySession::refresh() {
    // An ending that has played resets its counters; the last position reported stays.
    if (_state == EpiloguePlaying && _renderer.epilogueState() != EpiloguePlaying) return;
    // Both sums include the endings, so position and total stay on the same scale.
    _position = _renderer.totalPCMPlayed() + _renderer.totalEpiloguePCMPlayed();
    _whole = _renderer.totalPCM() + _renderer.totalEpiloguePCM();
    if (_renderer.epilogueState() == EpiloguePlaying) _epilogueOf = _renderer.currentACM();
}

void PlaySession::acmProgress(ACMRenderer *) {
    // Notifications queued before the end may still arrive; the counters have been reset.
    if (_ended) return;
    refresh();
    if (_live) showStatus();
}

void PlaySession::acmEpilogueStateChanged(ACMRenderer *) {
    if (_ended) return;
    // Must run before _state is updated: refresh() compares the old state with the renderer's to
    // notice that an ending has just finished.
    refresh();
    const int32_t state = _renderer.epilogueState();
    if (state == _state) return;
    _state = state;
    if (_live)
        showStatus();
    else
        event("epilogue: " + stateText(state));
}

// Does not refresh, as the counters may be reset by now. With _epilogueOf at 2 and five entries
// the text is "finished after the epilogue of entry 3 of 5".
void PlaySession::acmDidFinishPlaying(ACMRenderer *) {
    QString how = "finished";
    if (_epilogueOf)
        how += QString(" after the epilogue of entry %1 of %2")
                   .arg(*_epilogueOf + 1)
                   .arg(_input.opened.entries);
    end(0, how);
}

void PlaySession::readKeys() {
    char keys[32];
    const ssize_t got = ::read(STDIN_FILENO, keys, sizeof keys);
    // Zero is end of input and a negative value an error. The notifier is switched off because a
    // descriptor at its end stays readable and would fire without pause; the music plays on.
    if (got <= 0) {
        _keys->setEnabled(false);
        return;
    }
    for (ssize_t i = 0; i < got; ++i) {
        // An earlier key of the same read may have ended play, as e does for an input without
        // endings.
        if (_ended) return;
        switch (keys[i]) {
        case 'q':
        case 'Q':
            end(0, "stopped");
            return;
        case ' ':
            togglePause();
            break;
        case 'e':
        case 'E':
            requestEnding();
            break;
        default:
            break;
        }
    }
}

void PlaySession::togglePause() {
    if (_renderer.playing()) {
        _renderer.stop();
        _paused = true;
        if (_endTimer.isActive()) {
            // Only time spent playing counts towards --end-after, so the stretch since the last
            // start is taken off.
            _endRemainingMs -= _sinceResume.elapsed();
            _endTimer.stop();
        }
    } else {
        _renderer.start();
        _paused = false;
        // Once the ending has been requested, by key or by timer, the timer must not be armed
        // again.
        if (_options.endAfter && !_endingRequested) armEndTimer();
    }
    showStatus();
}

// Reached from the e key and from the timer; whichever comes first wins.
void PlaySession::requestEnding() {
    if (_endingRequested || _ended) return;
    _endingRequested = true;
    refresh();
    _endTimer.stop();
    // Without endings there is nothing to play out: the ending is now.
    if (!_input.opened.hasEndings) {
        end(0, "ended on request");
        return;
    }
    // As the ending button does: ask for it, then stop looping.
    _renderer.doEpilogue(true);
    _renderer.setDoesLoop(false);
    if (!_live) event("ending requested");
}

void PlaySession::end(int status, const QString &how) {
    if (_ended) return;
    // Set before the renderer stops, so that notifications arriving from then on are dropped and
    // the status line reads "stopped". A second call changes nothing: the first status stays.
    _ended = true;
    _renderer.stop();
    _status = status;
    if (_live) {
        showStatus();
        std::fputs("\n", stdout);
    }
    event(how);
    // Only leaves the event loop; the clean-up after exec() in run() still follows.
    QCoreApplication::exit(status);
}

// Whole seconds, rounded down: 2000000 frames at 22050 per second are 90 seconds, "0:01:30". A
// rate of 0 gives "0:00:00" instead of a division by zero.
QString PlaySession::timeText(uint64_t frames) const {
    const uint32_t rate = _renderer.rate();
    const uint64_t seconds = rate ? frames / rate : 0;
    return QString("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString PlaySession::statusLine() const {
    // "paused " carries a trailing space to match the seven letters of the other words, so the
    // times do not shift.
    QString line = QString("%1 %2 / %3")
                       .arg(_ended    ? "stopped"
                            : _paused ? "paused "
                                      : "playing",
                            timeText(_position), timeText(_whole));
    if (_input.opened.entries > 1) line += QString("  entry %1").arg(_renderer.currentACM() + 1);
    if (_input.opened.hasEndings) line += "  epilogue: " + stateText(_state);
    return line;
}

void PlaySession::showStatus() {
    if (!_live) return;
    const QString line = statusLine();
    // Progress arrives more often than the text changes, as times are shown in whole seconds.
    if (line == _shown) return;
    _shown = line;
    // The carriage return goes back to the line's start and the escape sequence erases what a
    // longer earlier line left behind. With no newline written, the flush is what makes it appear.
    const QByteArray bytes = ("\r" + line + "\x1b[K").toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void PlaySession::event(const QString &what) {
    const QByteArray bytes = (timeText(_position) + " " + what + "\n").toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Output to a pipe or file is buffered in blocks; flushing lets its reader see each event as
    // it happens.
    std::fflush(stdout);
}

} // namespace cli
