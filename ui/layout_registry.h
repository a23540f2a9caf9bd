#pragma once

// Window layouts by name. A layout is a Qt Designer form (resources/layouts/<Name>.ui, compiled
// by uic) whose top-level widget is a plain QWidget: it becomes the content of a document
// window. The file that includes the generated header registers the form, e.g.
//
//   #include "ui_ACMDocument.h"
//   static const ui::LayoutRegistration kLayout("ACMDocument", ui::uicLayout<Ui::ACMDocument>());
//
// and the document names it in windowNibName(). Its widgets are found by object name when the
// document connects its control fields (Document::connectLayout).

#include <QString>

#include <functional>

class QWidget;

namespace ui {

// Builds the layout's widgets into content.
using LayoutSetup = std::function<void(QWidget *content)>;

void registerLayout(const QString &name, LayoutSetup setup);
// False when no layout has that name.
bool loadLayout(const QString &name, QWidget *content);

template <class Form> LayoutSetup uicLayout() {
    return [](QWidget *content) {
        Form form;
        form.setupUi(content);
    };
}

struct LayoutRegistration {
    LayoutRegistration(const QString &name, LayoutSetup setup) {
        registerLayout(name, std::move(setup));
    }
};

} // namespace ui
