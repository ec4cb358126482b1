#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class ErpConnection;
class RecordTable;

// Address labels for ERP customer accounts and web orders: one row per
// account (or order) with a number of copies.
struct AccountRow {
    QString code, title;
    QString orderNo; // orders only
    QDateTime orderDate;
    double orderTotal = 0;
    int copies = 0;
    int recId = 0;
};

namespace AddressLabels {

enum Numbering { None = 0, Slash = 1, Boxes = 2 };

QString accountQuery();
std::vector<AccountRow> loadAccounts(ErpConnection& c);

// The order states of the setting "SiparisTurListesi": a comma-separated
// list of numbers or quoted texts. Nothing when it does not parse.
std::optional<QVariantList> parseOrderStates(const QString& setting);
// The order query with one bound parameter per state (:S1, :S2, ...).
QString orderQuery(int stateCount);
std::vector<AccountRow> loadOrders(ErpConnection& c, const QVariantList& states);

struct Address {
    QString line1, line2, line3, postCode, country, city, district, phone1, phone2, phone3;
};
QStringList templatePlaceholders();
QString fill(const QString& templ, const QString& title, const Address& a);
// Description line 1 of copy i of c.
QString titleLine(const QString& title, int copy, int copies, int numbering);

// For each account, its address of that number when it has exactly one, all
// in one call (the query prepared once). Throws AppError.
QString addressQuery();
std::vector<std::optional<Address>> findAddresses(ErpConnection& c, const QStringList& accounts, int item);

// The accounts that get labels (copies above 0), in list order.
QStringList labelledAccounts(const std::vector<AccountRow>& rows);
// The labels as records, in one run of appends: for each labelled account
// (its address from `addresses`, in the order of labelledAccounts) one record
// per copy with the title line and the filled template, quantity 1; an account
// without its address gets one record with the bare title. Throws AppError
// (saying how many records the file kept).
void appendLabels(RecordTable& t, const std::vector<AccountRow>& rows,
                  const std::vector<std::optional<Address>>& addresses, const QString& templ, int numbering);

} // namespace AddressLabels
