#pragma once

#include "Teta_sql_cari_sec.h"

// "ETA Websis Sipariş Cari Seçimi": the same, for the customers of the ERP's
// web orders, one row per order, narrowed by the order states of the setting
// "SiparisTurListesi".
class Teta_sql_siparis_sec : public Teta_sql_cari_sec {
public:
    Teta_sql_siparis_sec(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords, QWidget* parent = nullptr);
    QString orderStates; // "SiparisTurListesi" as read on show

protected:
    void loadList() override;
    void readSettings(const IniFile& ini) override;
};
