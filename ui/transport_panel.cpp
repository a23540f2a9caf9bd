/*
 * Builds the controls from the generated form, then adds style-supplied volume icons.
 */
#include "ui/transport_panel.h"

#include "ui_TransportPanel.h"

#include <QStyle>

TransportPanel::TransportPanel(QWidget *parent) : OldYaller(parent) {
    // A local suffices: it only holds pointers, and the panel owns the widgets.
    Ui::TransportPanel form;
    form.setupUi(this);
    form.ampLoButton->setIcon(style()->standardIcon(QStyle::SP_MediaVolumeMuted));
    form.ampHiButton->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
}
