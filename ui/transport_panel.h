#pragma once

// The transport controls of every player window, on a rounded panel: the waveform view (unless
// the preference hides it, ui/waveform_setting.h) over the progress slider, which it spans
// exactly, and the time button; start/stop, rewind, loop, silent, volume and full volume below.
// Built from the layout resources/layouts/TransportPanel.ui; window layouts embed it as a
// promoted widget (class TransportPanel, header ui/transport_panel.h). Bound to a player
// document, it shows the document's state and hands the user's actions to it.

#include "ui/old_yaller.h"

#include <QIcon>

#include <memory>

class ACMDocumentCommon;

namespace Ui {
class TransportPanel;
}

class TransportPanel : public OldYaller {
    Q_OBJECT

public:
    explicit TransportPanel(QWidget *parent = nullptr);
    ~TransportPanel() override;

    // Shows the document's state from now on and connects the controls to it.
    void bind(ACMDocumentCommon &document);

    // The start/stop button's images, shared by all windows: loaded from the image resources on
    // first use, kept for the process.
    struct ButtonImages {
        QIcon play, playBlue, pause, pauseBlue;
    };
    static const ButtonImages &buttonImages();

private:
    void showImages(bool pause);

    std::unique_ptr<Ui::TransportPanel> _form;
};
