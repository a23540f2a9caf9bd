#pragma once

// The window of a single-file or playlist document (layout resources/layouts/ACMDocument.ui):
// the transport panel, for a playlist with endings the epilogue button and a caption with the
// epilogue state, and a state line when there is something to say. As tall as its rows need: it
// grows only sideways.

#include "ui/player_window.h"

#include <QAbstractButton>
#include <QPointer>

#include <memory>

class ACMDocument;

namespace Ui {
class ACMDocument;
}

class ACMDocumentWindow : public PlayerWindow {
    Q_OBJECT

public:
    explicit ACMDocumentWindow(ACMDocument &document);
    ~ACMDocumentWindow() override;

private:
    void showEpilogueState(int32_t state);
    void fitHeight();

    std::unique_ptr<Ui::ACMDocument> _form;
    QAbstractButton *_epilogueStateButton = nullptr;
    QPointer<QAbstractButton> _epilogueButton;
};
