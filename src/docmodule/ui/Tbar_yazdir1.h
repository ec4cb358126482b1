#pragma once

#include "common/ui/ModalForm.h"
#include "common/ui/UiContext.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

// "Baskı Seçenekleri": print options of the document module, remembered in
// section "bar_yazdir1" of barkod_ayarlar.ini (read on show, written on close).
class Tbar_yazdir1 : public ModalForm {
public:
    Tbar_yazdir1(UiContext& ctx, QWidget* parent = nullptr);

    void formShow() override;
    void formClose(int result) override;

    QSpinBox* e1;        // "Kaç Adet"
    QSpinBox* e2;        // "Kaç Kopya"
    QComboBox* drpTur;   // page type
    QCheckBox* chkNew;   // "Yeni sayfaya oluştur"
    QSpinBox* yz_adet;   // "Kaç adet yazdırılsın ?"
    QCheckBox* chkPrint; // "Sonucu Yazdır"
    QComboBox* prnList;

private:
    UiContext& m_ctx;
};
