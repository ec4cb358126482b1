#pragma once

#include <QDialog>
#include <QString>

// A dialog whose show and close logic can run without exec(), so tests drive
// it headless: formShow() runs when it is shown, formClose() when it closes
// by OK, cancel or the close box alike.
class ModalForm : public QDialog {
public:
    using QDialog::QDialog;
    virtual void formShow() {}
    virtual void formClose(int /*result*/) {}
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
};

// Shows dialogs modally. The program's runner calls exec(); tests install one
// that answers from a script.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    virtual int run(QDialog& dialog);
};
