/*
 * Connects the controls of the transport layout to a player document in both directions. The
 * constructor builds the controls with the play image and lets the waveform's visibility follow
 * the shared setting; bind then copies the document's state into them and makes the connections.
 * From there clicks and slider moves call the document, and the document's signals update the
 * controls, so the panel keeps no playback state itself.
 */
#include "ui/transport_panel.h"

#include "base/log.h"
#include "bundle/resources.h"
#include "ui/acm_document_common.h"
#include "ui/acm_progress_slider.h"
#include "ui/double_slider.h"
#include "ui/image_button.h"
#include "ui/waveform_setting.h"
#include "ui/waveform_view.h"

#include "ui_TransportPanel.h"

#include <QStyle>

namespace {

QIcon loadImage(const char *name) {
    const QString path = bundle::resourcePath(QString::fromLatin1(name), "svg", "images");
    // A missing image is logged and leaves an empty icon.
    if (path.isNull()) base::log("WARNING: no image named %s", name);
    return QIcon(path);
}

} // namespace

TransportPanel::TransportPanel(QWidget *parent)
    : OldYaller(parent), _form(std::make_unique<Ui::TransportPanel>()) {
    _form->setupUi(this);
    _form->ampLoButton->setIcon(style()->standardIcon(QStyle::SP_MediaVolumeMuted));
    _form->ampHiButton->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    showImages(false);
    _form->waveform->setVisible(WaveformSetting::shared().shown());
    connect(&WaveformSetting::shared(), &WaveformSetting::shownChanged, _form->waveform,
            &QWidget::setVisible);
}

TransportPanel::~TransportPanel() = default;

const TransportPanel::ButtonImages &TransportPanel::buttonImages() {
    // Never deleted, so that no QIcon is destroyed at process exit after the application object
    // has gone.
    static const ButtonImages *images = new ButtonImages{
        loadImage("play"), loadImage("play_blue"), loadImage("pause"), loadImage("pause_blue")};
    return *images;
}

void TransportPanel::showImages(bool pause) {
    const ButtonImages &images = buttonImages();
    _form->startStopButton->setImage(pause ? images.pause : images.play);
    _form->startStopButton->setPressedImage(pause ? images.pauseBlue : images.playBlue);
}

void TransportPanel::bind(ACMDocumentCommon &document) {
    ACMDocumentCommon *doc = &document;
    Ui::TransportPanel &form = *_form;
    // The state goes in before the connections are made, so that filling the slider does not call
    // setAmp on the document. Nothing is disconnected here, so bind is to be called once for a
    // panel.
    showImages(document.showsPause());
    form.ampSlider->setDoubleValue(document.volume());
    form.loopButton->setChecked(document.loops());
    form.progress->setLoopPct(document.loopMarkPct());

    connect(form.startStopButton, &QAbstractButton::clicked, doc, &ACMDocumentCommon::startStop);
    connect(form.rewindButton, &QAbstractButton::clicked, doc, &ACMDocumentCommon::rewind);
    // clicked comes from a press and not from setChecked, so loopsChanged below can update the
    // button without calling setLoop again.
    connect(form.loopButton, &QAbstractButton::clicked, doc, &ACMDocumentCommon::setLoop);
    connect(form.ampLoButton, &QAbstractButton::clicked, doc, &ACMDocumentCommon::setAmpLo);
    connect(form.ampHiButton, &QAbstractButton::clicked, doc, &ACMDocumentCommon::setAmpHi);
    connect(form.timeButton, &QAbstractButton::clicked, doc, &ACMDocumentCommon::toggleTimeDisplay);
    // Moved by the user; the value set from the document sends nothing.
    connect(form.ampSlider, &QAbstractSlider::valueChanged, doc,
            [doc, slider = form.ampSlider] { doc->setAmp(slider->doubleValue()); });
    // doc is the context object, so the connection ends with the document as well as with the
    // slider that sends, and the lambda never runs with either pointer dangling.
    connect(form.progress, &ACMProgressSlider::positionChosen, doc,
            [doc, slider = form.progress] { doc->setProgress(slider->trackingValue()); });

    connect(doc, &ACMDocumentCommon::showsPauseChanged, this, &TransportPanel::showImages);
    connect(doc, &ACMDocumentCommon::positionShown, form.progress,
            &ACMProgressSlider::setDoubleValue);
    connect(doc, &ACMDocumentCommon::timeTextChanged, form.timeButton, &QAbstractButton::setText);
    connect(doc, &ACMDocumentCommon::volumeChanged, form.ampSlider, &DoubleSlider::setDoubleValue);
    connect(doc, &ACMDocumentCommon::loopsChanged, form.loopButton, &QAbstractButton::setChecked);
    connect(doc, &ACMDocumentCommon::loopMarkChanged, form.progress,
            &ACMProgressSlider::setLoopPct);
    connect(doc, &ACMDocumentCommon::epilogueRangeChanged, form.progress,
            &ACMProgressSlider::setEpilogueStartPct);
    form.waveform->bind(document);
}
