#pragma once

// The transport controls of every player window, on a rounded panel: progress slider and time
// button above; start/stop, rewind, loop, silent, volume and full volume below. Built from the
// layout resources/layouts/TransportPanel.ui; document layouts embed it as a promoted widget
// (class TransportPanel, header ui/transport_panel.h). The controls' object names are
// "progress", "timeButton", "startStopButton", "rewindButton", "loopButton", "ampLoButton",
// "ampSlider" and "ampHiButton"; ACMDocumentCommon connects to them by those names.

#include "ui/old_yaller.h"

class TransportPanel : public OldYaller {
    Q_OBJECT

public:
    explicit TransportPanel(QWidget *parent = nullptr);
};
