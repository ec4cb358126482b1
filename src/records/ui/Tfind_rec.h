#pragma once

#include "common/ui/ModalForm.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

// "Kayıt Bul": search by barcode number or by description line 1. The window
// keeps the last text and choice for the next search.
class Tfind_rec : public ModalForm {
public:
    explicit Tfind_rec(QWidget* parent = nullptr);

    bool searchByNumber() const;

    QGroupBox* RadioGroup1;
    QRadioButton* rbNumara;
    QRadioButton* rbTanim;
    QLineEdit* ex;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
