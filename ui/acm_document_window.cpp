#include "ui/acm_document_window.h"

#include "localization/parlandi.h"
#include "playback/playlist.h"
#include "ui/acm_document.h"
#include "ui/waveform_setting.h"

#include "ui_ACMDocument.h"

#include <QAbstractButton>
#include <QLabel>

ACMDocumentWindow::ACMDocumentWindow(ACMDocument &document)
    : PlayerWindow(document), _form(std::make_unique<Ui::ACMDocument>()) {
    auto *content = new QWidget;
    _form->setupUi(content);
    _epilogueStateButton = _form->epilogueStateButton;
    _epilogueButton = _form->epilogueButton;
    // A caption, not a control: clicks go through it.
    _epilogueStateButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_epilogueButton, &QAbstractButton::clicked, &document, &ACMDocument::epilogueAction);
    connect(&document, &ACMDocument::epilogueStateChanged, this,
            &ACMDocumentWindow::showEpilogueState);
    _form->stateText->hide();
    connect(&document, &ACMDocumentCommon::stateTextChanged, this, [this](const QString &text) {
        _form->stateText->setText(text);
        _form->stateText->setVisible(!text.isEmpty());
        fitHeight();
    });
    setContent(content, _form->transportPanel);

    if (!document.haveEpilogue()) {
        delete _epilogueButton.data();
        // Without epilogues the state never changes, so its empty row is not shown either.
        _epilogueStateButton->hide();
    }
    _epilogueStateButton->setText(QString());
    connect(&WaveformSetting::shared(), &WaveformSetting::shownChanged, this,
            &ACMDocumentWindow::fitHeight);
    fitHeight();
}

void ACMDocumentWindow::fitHeight() {
    // As tall as the rows need, the panel and what holds it laid out now rather than when their
    // posted requests come (a row shown or hidden).
    for (QWidget *w = transport(); w; w = w == this ? nullptr : w->parentWidget())
        if (w->layout()) w->layout()->activate();
    setFixedHeight(sizeHint().height());
}

ACMDocumentWindow::~ACMDocumentWindow() = default;

void ACMDocumentWindow::showEpilogueState(int32_t state) {
    const bool pending = state == EpilogueWillPlay || state == EpiloguePlaying;
    if (_epilogueButton) _epilogueButton->setEnabled(!pending);
    if (state == EpilogueWillPlay)
        Parlandi::sharedParlandi().localizeObject(_epilogueStateButton,
                                                  QStringLiteral("__EPILOGUE_WILL_PLAY__"));
    else if (state == EpiloguePlaying)
        Parlandi::sharedParlandi().localizeObject(_epilogueStateButton,
                                                  QStringLiteral("__EPILOGUE_PLAYING__"));
    else
        _epilogueStateButton->setText(QString());
}
