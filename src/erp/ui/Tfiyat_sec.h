#pragma once

#include "common/ui/ModalForm.h"
#include "common/ui/UiContext.h"

class QComboBox;
class QPushButton;
class QSpinBox;

// "Fiyat Ekle": which price of the stock cards the list gets. The choice is
// kept in section "eta_sql" (read on show, written on every close).
class Tfiyat_sec : public ModalForm {
public:
    Tfiyat_sec(UiContext& ctx, QWidget* parent = nullptr);

    void formShow() override;
    void formClose(int result) override;

    QComboBox* drpSTKFIYNO;
    QSpinBox* drpSTKFIYITEMNO;
    QPushButton* Button1;
    QPushButton* Button2;
    bool drm = false;

private:
    UiContext& m_ctx;
};
