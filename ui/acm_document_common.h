#pragma once

// The base of every player document: one file, one renderer, and the state of the transport
// controls its window shows (start/stop, rewind, loop, volume, time, progress). Its slots are
// what the user does with those controls; its signals tell the window what to show. It shows the
// renderer's progress, keeps one document of a kind sounding at a time by pausing the others of
// exactly its class in the background, and exports.
//
// Subclasses create the renderer (setRenderer, with the document as its delegate) and their
// window, a PlayerWindow. Overridable: startStop and spaceBarReleased, closing,
// copyRendererForAIFFExport, AIFFFilename and canExport. Everything runs on the main thread.

#include "playback/renderer.h"
#include "ui/document.h"
#include "ui/queued_call.h"
#include "waveform/waveform.h"

#include <memory>

class ACMDocumentCommon : public ui::Document, public ACM {
    Q_OBJECT

public:
    ACMDocumentCommon();
    ~ACMDocumentCommon() override;

    // A renderer exists, the window is not closing and the renderer plays.
    bool playing() const;
    // What the start/stop button shows: the pause images while the document plays for its user
    // (also while suspended in the background), else the play images.
    bool showsPause() const { return _showsPause; }
    // The volume slider's value, 0.0 to 1.0; "defaultVol" at first.
    double volume() const { return _volume; }
    // The loop switch.
    bool loops() const { return _loops; }
    // The loop mark the progress slider shows; 0.0 for none.
    double loopMarkPct() const { return _loopMarkPct; }
    bool isSuspended() const { return _suspendedInBackground; }
    // What the state line says: why the last play request found nothing to play or could not
    // sound, or where and why a sound that played ended short of its length; empty when there is
    // nothing to say.
    const QString &stateText() const { return _stateText; }

    ACMRenderer *renderer() const { return _renderer.get(); }
    // Whether the start/stop button would sound: a renderer exists.
    virtual bool canPlay() const { return _renderer != nullptr; }
    // What the renderer plays, by name: the file's name; and a text that goes with it (none).
    virtual QString soundTitle() const { return displayName(); }
    virtual QString soundComment() const { return {}; }
    // Tells renderers apart: unique in the process for each renderer a document takes; 0 while
    // it has none.
    uint64_t soundNumber() const { return _soundNumber; }

    // What the window's waveform view draws: the renderer's sound (waveform::layoutOf), none
    // without a renderer. And whether that is what the renderer plays, so that the view shades
    // the position and a click on it seeks.
    virtual waveform::Layout waveformLayout() const;
    virtual bool waveformIsPlayed() const { return _renderer != nullptr; }

    // Export AIFF… is possible: a renderer exists.
    virtual bool canExport() const { return _renderer != nullptr; }
    // A new renderer for the export, owned by the caller; why not when there is nothing to export.
    virtual ACMRenderer::Made copyRendererForAIFFExport();
    // The suggested file name: the document's file name with the extension "aiff".
    virtual QString AIFFFilename() const;
    // Writes what the document plays to the file at path, in the format its name asks for (AIFF
    // for a name that asks for none); the document's own renderer, its position and its playback
    // are untouched.
    base::Status exportToFile(const QString &path);

    void acmDidFinishPlaying(ACMRenderer *renderer) override;
    void acmProgress(ACMRenderer *renderer) override;

public slots:
    // Play or pause; the space bar and the menu's Play/Pause do the same.
    virtual void startStop();
    // Back to position 0; playing or paused, the state stays.
    void rewind();
    // The volume slider moved: the renderer gets its value, read as a float.
    void setAmp(double sliderValue);
    // Volume 0.0 and 1.0.
    void setAmpLo();
    void setAmpHi();
    // Any volume (from controls outside the window), by the renderer's rule (clampAmp).
    void setVolume(double volume);
    // Elapsed or remaining time.
    void toggleTimeDisplay();
    // The progress slider was released there: seek and play.
    void setProgress(double pct);
    // The loop switch.
    void setLoop(bool loops);
    // Moves the position (fraction, clamped to [0, 1]); playing or paused, the state stays.
    void goToPct(double pct);

    // The window became the active one: this document takes over playback if it plays or waits.
    void activated();
    // The window is closing: stop, and show no more reports.
    virtual void closing();
    // The space bar: the same as startStop.
    virtual void spaceBarReleased();

    // Background pausing among documents of one class.
    void suspend();
    void resume();

signals:
    void showsPauseChanged(bool showsPause);
    // The progress slider's value.
    void positionShown(double pct);
    // The time button's text.
    void timeTextChanged(const QString &text);
    void volumeChanged(double volume);
    void loopsChanged(bool loops);
    void loopMarkChanged(double pct);
    // The epilogue range the progress slider shades; equal ends for none.
    void epilogueRangeChanged(double startPct, double endPct);
    void stateTextChanged(const QString &text);
    void canExportChanged(bool canExport);
    // The play state, the volume, the loop switch or the renderer changed, or what canPlay,
    // soundTitle or soundComment say may have.
    void transportChanged();
    // The position moved other than by playing: rewind, a seek, the end of play.
    void positionJumped();
    // What waveformLayout says may have changed: another renderer, or more of its peaks came in.
    void waveformChanged();

protected:
    // Takes the renderer the document plays from now on (or none). A new renderer gets the
    // document as its delegate, its volume and its loop switch.
    void setRenderer(std::unique_ptr<ACMRenderer> renderer);
    // The loop switch alone, the renderer left as it is.
    void setLoopSwitch(bool loops);
    void setLoopMarkPct(double pct);
    void setStateText(const QString &text);
    // Tells the window again what canExport says.
    void noteCanExportChanged();

    void _updateTimeDisplay();
    // Starts the renderer; when it cannot sound, the state line says why.
    bool _startRenderer();
    // Tells, once per renderer, of a sound whose reading stopped short, as the background pass
    // found it.
    void _noteEarlyEnd();
    void _suspendOthers();
    void _resumeOther();
    void showPlayImages() { setShowsPause(false); }
    void showPauseImages() { setShowsPause(true); }

    std::unique_ptr<ACMRenderer> _renderer;
    bool _showTimeLeft = false;
    bool _closing = false;
    bool _suspendedInBackground = false;

private:
    void setShowsPause(bool pause);

    bool _showsPause = false;
    double _volume = 0.0;
    bool _loops = false;
    double _loopMarkPct = 0.0;
    QString _stateText;
    bool _earlyEndTold = false;
    uint64_t _soundNumber = 0;
    // More peaks came in, told from the index pass's thread.
    QueuedCall _peaksNews{[this] { emit waveformChanged(); }};
};
