#pragma once

// The document of one sound file (ACM, WAVC-wrapped ACM or Ogg Vorbis) or of a MUS playlist. A
// sound file plays as a one-entry playlist; a MUS file goes through the resource script "mus.py",
// whose property list names the files, their endings ("epilogues") and the loop entry. On top of
// the player base it shows the epilogue button, which asks for the ending, and a label-like button
// with the epilogue state, and it sets the initial loop switch from "defaultLoop".

#include "ui/acm_document_common.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

class ACMDocument : public ACMDocumentCommon {
    Q_OBJECT

public:
    ACMDocument();
    ~ACMDocument() override;

    QString windowNibName() const override { return QStringLiteral("ACMDocument"); }

    // "__ACM__" and "__WAV__": the file alone. "__MUS__": the script's playlist (inputs/); when
    // it cannot be read, *error tells the user what is wrong with it. Any other type: the
    // "__ILLEGAL_FILE_TYPE__" error.
    bool read(const QString &path, const QString &type, std::optional<ui::Error> *error) override;

    // Volume, position, loop mark, epilogue button and title, and the "defaultLoop" switch.
    void windowControllerDidLoadNib(ACMWindow *windowController) override;

    // The epilogue button: ask for the ending and stop looping.
    void epilogueAction(QObject *sender);

    void acmEpilogueStateChanged(ACMRenderer *renderer) override;

    bool haveEpilogue() const { return _haveEpilogue; }
    QAbstractButton *epilogueButton() const { return _epilogueButton; }
    QAbstractButton *epilogueStateButton() const { return _epilogueStateButton; }

protected:
    void connectLayout(QWidget *content) override;

private:
    QPointer<QAbstractButton> _epilogueStateButton;
    // Deleted from the window when the playlist has no epilogue.
    QPointer<QAbstractButton> _epilogueButton;
    bool _haveEpilogue = false;
};
