#pragma once

// The document of one sound file (ACM, WAVC-wrapped ACM or Ogg Vorbis) or of a MUS playlist. A
// sound file plays as a one-entry playlist; a MUS file goes through the resource script "mus.py"
// (inputs/playlist.h), which names the files, their endings ("epilogues") and the loop entry. On
// top of the player base it asks for the ending (epilogueAction) and tells the epilogue state,
// and its loop switch starts from "defaultLoop". Its window is an ACMDocumentWindow.

#include "ui/acm_document_common.h"

#include <QString>

class ACMDocument : public ACMDocumentCommon {
    Q_OBJECT

public:
    ACMDocument();
    ~ACMDocument() override;

    // "__ACM__" and "__WAV__": the file alone. "__MUS__": the script's playlist; one that cannot
    // be read is refused ("__MUS_SCRIPT_FAILED__", error.h) with what is wrong with it as the
    // cause. Any other type: "__ILLEGAL_FILE_TYPE__".
    base::Status read(const QString &path, const QString &type) override;

    void acmEpilogueStateChanged(ACMRenderer *renderer) override;

    // The playlist listed at least one epilogue.
    bool haveEpilogue() const { return _haveEpilogue; }

public slots:
    // The epilogue button: ask for the ending and stop looping.
    void epilogueAction();

signals:
    // The renderer's epilogue state took a new value (EpilogueNone…EpiloguePlaying).
    void epilogueStateChanged(int32_t state);

protected:
    ACMWindow *createWindow() override;

private:
    bool _haveEpilogue = false;
};
