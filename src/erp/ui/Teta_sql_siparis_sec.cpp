#include "Teta_sql_siparis_sec.h"

#include "AccountListModel.h"
#include "common/AppError.h"
#include "common/GeneralSettings.h"
#include "common/IniFile.h"

#include <QTableView>

Teta_sql_siparis_sec::Teta_sql_siparis_sec(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords,
                                           QWidget* parent)
    : Teta_sql_cari_sec(ctx, workspace, passwords, parent, true) {
    setObjectName(QStringLiteral("eta_sql_siparis_sec"));
    setWindowTitle(QStringLiteral("ETA Websis Sipariş Cari Seçimi"));
    grid->setColumnWidth(1, 300);
    grid->setColumnWidth(3, 120);
}

void Teta_sql_siparis_sec::loadList() {
    // The states are values bound to the query, never SQL text.
    const auto states = AddressLabels::parseOrderStates(orderStates);
    if (!states)
        throw AppError(
            QStringLiteral("\r\nbarkod_ayarlar.ini, [genel] SiparisTurListesi ayarı okunamadı: \"%1\"\r\n\r\n"
                           "Değerler virgülle ayrılmış sayılar ya da tek tırnak içinde metinler olmalıdır "
                           "(örnek: 1, 2 veya 'A', 'B'). Sipariş listelenmedi.")
                .arg(orderStates));
    m_model->setRows(AddressLabels::loadOrders(m_connection, *states));
    if (m_filter->rowCount() > 0) grid->setCurrentIndex(m_filter->index(0, 0));
}

void Teta_sql_siparis_sec::readSettings(const IniFile& ini) {
    orderStates =
        ini.readString(QString::fromLatin1(GeneralSettings::kSection), QStringLiteral("SiparisTurListesi"));
}
