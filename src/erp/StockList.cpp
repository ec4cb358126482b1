#include "StockList.h"

#include "ErpConnection.h"
#include "common/TextRules.h"
#include "numbering/NumericPicture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace StockList {

QString filterLine(const QString& t, int position) {
    QString f = QStringLiteral("WHERE 1 = 1");
    if (position >= 1 && position <= 5)
        f += QStringLiteral(" AND (STKBARKOD.STKBARITEMNO = %1)").arg(position);
    if (!t.isEmpty()) {
        if (const qsizetype q = t.indexOf(u'?'); q >= 0) {
            f += QStringLiteral(" AND (STKKART.STKKOD BETWEEN %1 AND %2)")
                     .arg(ErpConnection::literal(t.left(q)), ErpConnection::literal(t.mid(q + 1)));
        } else {
            const QString like = ErpConnection::literal(u'%' + t + u'%');
            f += QStringLiteral(" AND ((STKKART.STKKOD LIKE %1) OR (STKKART.STKCINSI LIKE %1))").arg(like);
        }
    }
    return f;
}

QString orderLine(int order) {
    switch (order) {
    case ByName:
        return QStringLiteral("ORDER BY STKKART.STKCINSI");
    case ByOrigin:
        return QStringLiteral("ORDER BY STKKART.STKDISMENSEI");
    default:
        return QStringLiteral("ORDER BY STKKART.STKKOD");
    }
}

QString queryText(const QString& search, int position, int order) {
    return QStringList{
        QStringLiteral(
            "SELECT STKKART.STKKOD, STKKART.STKCINSI, STKBARKOD.STKBARKOD, STKBARKOD.STKBARITEMNO, "
            "STKKART.STKBIRIM, STKKART.STKBIRIM2, STKKART.STKDISMENSEI"),
        QStringLiteral("FROM STKKART INNER JOIN"),
        QStringLiteral(" STKBARKOD ON STKKART.STKKOD = STKBARKOD.STKBARSTKKOD"), filterLine(search, position),
        orderLine(order)}
        .join(QStringLiteral("\r\n"));
}

std::vector<StockRow> load(ErpConnection& c, const QString& sql) {
    QSqlQuery q = c.query();
    ErpConnection::exec(q, sql);
    std::vector<StockRow> rows;
    int id = 0;
    while (q.next()) {
        StockRow r;
        r.STKKOD = q.value(0).toString();
        r.STKCINSI = q.value(1).toString();
        r.STKBARKOD = q.value(2).toString();
        r.BIRIMI = q.value(4).toString();
        r.BIRIMI2 = q.value(5).toString();
        r.MENSEI = TextRules::trimControl(q.value(6).toString());
        r.recId = ++id;
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace StockList

namespace DescriptionTemplate {

QStringList placeholders() {
    return {"%Barkod", "%StokKodu", "%StokCinsi", "%Fiyat", "%Birim1", "%Birim2", "%Mensei"};
}

QString price(double amount) {
    return NumericPicture::format(amount, QStringLiteral("#,###0.00"));
}

QString fill(const QString& templ, int index, const Values& v) {
    QString t = templ;
    t.replace(QLatin1String("%StokKodu"), v.stockCode);
    t.replace(QLatin1String("%StokCinsi"), v.stockName);
    t.replace(QLatin1String("%Mensei"), v.origin);
    t.replace(QLatin1String("%Fiyat"), price(v.price));
    t.replace(QLatin1String("%Birim1"), v.unit1);
    t.replace(QLatin1String("%Birim2"), v.unit2);
    if (index == 3) t.replace(QLatin1String("%Barkod"), v.barcode);
    return t;
}

} // namespace DescriptionTemplate

PriceLookup::PriceLookup(ErpConnection& c) : m_c(c) {}
PriceLookup::~PriceLookup() = default;

QString PriceLookup::sqlByType() {
    return QStringList{
        QStringLiteral(
            "SELECT RNO, STKFIYTUTAR FROM (SELECT ROW_NUMBER() OVER (ORDER BY STKFIYITEMNO) AS RNO, "),
        QStringLiteral("STKFIYTUTAR FROM STKFIYAT"),
        QStringLiteral("WHERE STKFIYSTKKOD = :STKKOD AND STKFIYNO = :FIYNO) AS FIYLIST1"),
        QStringLiteral("WHERE RNO = :FIYID")}
        .join(QStringLiteral("\r\n"));
}

QString PriceLookup::sqlAll() {
    return QStringList{
        QStringLiteral(
            "SELECT RNO, STKFIYTUTAR FROM (SELECT ROW_NUMBER() OVER (ORDER BY STKFIYITEMNO) AS RNO, "),
        QStringLiteral("STKFIYTUTAR FROM STKFIYAT"),
        QStringLiteral("WHERE STKFIYSTKKOD = :STKKOD) AS FIYLIST1"), QStringLiteral("WHERE RNO = :FIYID")}
        .join(QStringLiteral("\r\n"));
}

std::optional<double> PriceLookup::find(const QString& stockCode, int typeIndex, int number) {
    const int k = typeIndex + 1;
    const bool byType = k == 1 || k == 2;
    std::unique_ptr<QSqlQuery>& q = byType ? m_byType : m_all;
    if (!q) {
        q = std::make_unique<QSqlQuery>(m_c.query());
        ErpConnection::prepare(*q, byType ? sqlByType() : sqlAll());
    }
    q->bindValue(QStringLiteral(":STKKOD"), stockCode);
    if (byType) q->bindValue(QStringLiteral(":FIYNO"), k);
    q->bindValue(QStringLiteral(":FIYID"), number);
    ErpConnection::exec(*q, QString());
    std::optional<double> amount;
    if (q->next()) amount = q->value(1).toDouble();
    // One row at most; a second would mean a different query.
    q->finish();
    return amount;
}
