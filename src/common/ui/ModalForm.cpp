#include "ModalForm.h"

#include <QShowEvent>

void ModalForm::done(int r) {
    formClose(r);
    QDialog::done(r);
}

void ModalForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) formShow();
}

int ModalRunner::run(QDialog& dialog) {
    return dialog.exec();
}
