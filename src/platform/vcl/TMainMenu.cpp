/*
 * Collects top-level items and shows them in a menu bar once attached; items added later go
 * straight to the bar.
 */
#include "platform/vcl/TMainMenu.h"

#include <QLayout>
#include <QMenuBar>

#include "platform/vcl/TForm.h"
#include "platform/vcl/TMenuItem.h"

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner) {}

void TMainMenu::Add(TMenuItem* item) {
    items_.append(item);
    if (bar_)
        bar_->addAction(item);
}

void TMainMenu::AttachTo(TForm* form) {
    bar_ = new QMenuBar(form);
    for (TMenuItem* item : items_) {
        bar_->addAction(item);
        // The shortcut filter in TMenuItem.cpp searches the actions of the form.
        form->addAction(item);
    }
    bar_->setGeometry(0, 0, form->width(), bar_->sizeHint().height());
    form->setContentsMargins(0, bar_->sizeHint().height(), 0, 0);
    bar_->show();
}
