#pragma once

// The base of every player document: one file, one window, one renderer. It runs the window's
// transport controls (the TransportPanel: start/stop, rewind, loop, volume, time, progress),
// shows the renderer's progress, keeps one document of a kind sounding at a time by pausing the
// others of exactly its class in the background, and runs the AIFF export sheet.
//
// Subclasses create the renderer (stored in _renderer, with the document as its delegate) and
// name the window layout, which must embed a TransportPanel. Overridable:
// windowControllerDidLoadNib (run the base first), startStop and windowDidReceiveSpace,
// windowWillClose, copyRendererForAIFFExport and AIFFFilename. Everything runs on the main thread.

#include "playback/renderer.h"
#include "ui/document.h"
#include "ui/file_panels.h"

#include <QIcon>
#include <QPointer>

#include <memory>

class ACMProgressSlider;
class DoubleSlider;
class ImageButton;
class QAbstractButton;

class ACMDocumentCommon : public ui::Document, public ACM {
    Q_OBJECT

public:
    ACMDocumentCommon();
    ~ACMDocumentCommon() override;

    // Shared by all documents: loaded from the image resources on first use, kept for the
    // process.
    struct ButtonImages {
        QIcon play, playBlue, pause, pauseBlue;
    };
    static const ButtonImages &buttonImages();

    // A renderer exists, the window is not closing and the renderer plays.
    bool playing() const;

    // Play images, window localization, the "defaultVol" volume.
    void windowControllerDidLoadNib(ACMWindow *windowController) override;

    // Actions; the sender is not used (startStop gets the window from windowDidReceiveSpace).
    virtual void startStop(QObject *sender);
    void rewind(QObject *sender);
    void setAmp(QObject *sender);
    void setAmpLo(QObject *sender);
    void setAmpHi(QObject *sender);
    void toggleTimeDisplay(QObject *sender);
    void setProgress(QObject *sender);
    void setLoop(QObject *sender);
    void exportAIFF(QObject *sender);
    // The save sheet's end: with returnCode 1, exports a copy of the renderer to the chosen path
    // before the sheet goes away; a failure is shown in a message box on the window.
    void aiffExportDidEnd(const ui::PanelAnswer &panel, int returnCode, void *contextInfo);

    void windowDidBecomeMain(ACMWindow *window) override;
    void windowWillClose(ACMWindow *window) override;
    void windowDidReceiveSpace(QObject *sender) override;
    bool answersWindowDidReceiveSpace() const override { return true; }

    void acmDidFinishPlaying(ACMRenderer *renderer) override;
    void acmProgress(ACMRenderer *renderer) override;

    // Background pausing among documents of one class.
    void suspend();
    void resume();
    bool isSuspended() const { return _suspendedInBackground; }

    // A new renderer for the export, owned by the caller; why not when there is nothing to export.
    virtual ACMRenderer::Made copyRendererForAIFFExport();
    // The suggested file name: the document's file name with the extension "aiff".
    virtual QString AIFFFilename();

    // Play/Pause, Rewind, Loop and Export AIFF… come here besides the base's commands.
    bool respondsToCommand(ui::MenuCommand command) const override;
    void performCommand(ui::MenuCommand command, QObject *sender) override;

    ACMRenderer *renderer() const { return _renderer.get(); }

    // For controls outside the window (media keys, the desktop's sound menu), which do what the
    // window's controls do.
    // The volume slider's value; setting it moves the slider (clamped to 0 to 1) and the renderer.
    double volume() const;
    void setVolume(double volume);
    // The loop switch; setting it is a click on it when it differs.
    bool loops() const;
    void setLoops(bool loops);
    // Moves the position (fraction, clamped to [0, 1]); playing or paused, the state stays.
    void goToPct(double pct);
    // Whether the start/stop button would sound: a renderer exists.
    virtual bool canPlay() const { return _renderer != nullptr; }
    // What the renderer plays, by name: the file's name; and a text that goes with it (none).
    virtual QString soundTitle() const { return displayName(); }
    virtual QString soundComment() const { return {}; }
    // Tells renderers apart: unique in the process for each renderer a document takes; 0 while
    // it has none.
    uint64_t soundNumber() const { return _soundNumber; }

signals:
    // The play state, the volume, the loop switch or the renderer changed, or what canPlay,
    // soundTitle or soundComment say may have.
    void transportChanged();
    // The position moved other than by playing: rewind, a seek, the end of play.
    void positionJumped();

protected:
    // Takes the renderer the document plays from now on (or none).
    void setRenderer(std::unique_ptr<ACMRenderer> renderer);

    // Connects the transport controls by their object names (transport_panel.h).
    void connectLayout(QWidget *content) override;

    void _updateTimeDisplay();
    void _suspendOthers();
    void _resumeOther();
    // The play or the pause images on the start/stop button.
    void showPlayImages();
    void showPauseImages();

    // Controls of the window layout, not owned; any may be absent.
    ACMWindow *_docWindow = nullptr;
    ImageButton *_startStopButton = nullptr;
    QAbstractButton *_loopButton = nullptr;
    DoubleSlider *_ampSlider = nullptr;
    QAbstractButton *_ampLoButton = nullptr;
    QAbstractButton *_ampHiButton = nullptr;
    QAbstractButton *_timeButton = nullptr;
    ACMProgressSlider *_progress = nullptr;

    std::unique_ptr<ACMRenderer> _renderer;
    bool _showTimeLeft = false;
    bool _closing = false;
    bool _suspendedInBackground = false;

private:
    QPointer<QWidget> _savePanel;
    uint64_t _soundNumber = 0;
};
