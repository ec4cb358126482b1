#pragma once

#include "common/ui/ModalForm.h"
#include "common/ui/UiContext.h"
#include "numbering/Numerators.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// "EAN Numaratör": runs of EAN-8 numbers. The entries are kept in section
// "eanx" of barkod_ayarlar.ini: read on show, written on every close.
class Tean_x_numarator : public ModalForm {
public:
    Tean_x_numarator(UiContext& ctx, QWidget* parent = nullptr);

    void formShow() override;
    void formClose(int result) override;
    // "...": the start becomes today as day and month ("ddMM" as a number).
    void Button1Click(const QDate& today);
    Numerators::Ean values() const;

    QCheckBox* chk1x;
    QSpinBox* e1;
    QPushButton* Button1;
    QSpinBox* e2;
    QComboBox* ComboBox1;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn2;

private:
    UiContext& m_ctx;
};
