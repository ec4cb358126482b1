#pragma once

#include "common/ui/ModalForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

// A small reusable one-line input window. Its user sets the caption, the
// information text and the text box, shows it, then reads DURUM and the box.
class Tinput_form : public ModalForm {
public:
    explicit Tinput_form(QWidget* parent = nullptr);

    void formShow() override;

    QLabel* lbl_info;
    QLineEdit* txt_msg;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;
    bool DURUM = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
