#include "StockList.h"

#include "ErpConnection.h"
#include "common/TextRules.h"
#include "records/RecordTable.h"
#include "common/NumericPicture.h"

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
    return c.run(QStringLiteral("Stok listesi alınıyor..."), [sql](ErpSession& s) {
        ErpStatement q = s.statement();
        q.execDirect(sql);
        std::vector<StockRow> rows;
        int id = 0;
        while (q.next()) {
            StockRow r;
            r.STKKOD = q.text(0);
            r.STKCINSI = q.text(1);
            r.STKBARKOD = q.text(2);
            r.BIRIMI = q.text(4);
            r.BIRIMI2 = q.text(5);
            r.MENSEI = TextRules::trimControl(q.text(6));
            r.recId = ++id;
            rows.push_back(std::move(r));
            if ((id & 1023) == 0) s.progress(id);
        }
        return rows;
    });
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

namespace StockList {

int appendTicked(RecordTable& t, const std::vector<StockRow>& rows, const DescriptionTemplate::Templates& templates,
                 const std::function<void(int)>& progress) {
    return t.appendRun([&](RecordTable& t) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const StockRow& r = rows[i];
            if (r.SECILDI) {
                const DescriptionTemplate::Values v{r.STKKOD,  r.STKCINSI,  r.MENSEI, r.BIRIMI,
                                                    r.BIRIMI2, r.STKBARKOD, r.FIYAT};
                t.append();
                t.setField(Field::NM, r.STKBARKOD);
                for (int k = 0; k < 4; ++k)
                    if (!templates[size_t(k)].isEmpty())
                        t.setField(static_cast<Field>(k + 1), DescriptionTemplate::fill(templates[size_t(k)], k, v));
                t.setField(Field::MENSEI, r.MENSEI);
                t.post();
            }
            if ((i & 63) == 0 && progress) progress(int(i + 1));
        }
    });
}

} // namespace StockList

PriceLookup::PriceLookup(ErpSession& s, int typeIndex) : m_q(std::make_unique<ErpStatement>(s.statement())) {
    const int k = typeIndex + 1;
    const bool byType = k == 1 || k == 2;
    m_q->prepare(byType ? sqlByType() : sqlAll());
    if (byType) m_q->setValue(QStringLiteral(":FIYNO"), k);
}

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

std::optional<double> PriceLookup::find(const QString& stockCode, int number) {
    m_q->setValue(QStringLiteral(":STKKOD"), stockCode);
    m_q->setValue(QStringLiteral(":FIYID"), number);
    m_q->execute();
    std::optional<double> amount;
    if (m_q->next()) amount = m_q->number(1);
    // One row at most; read to the end so that an error after it is not missed.
    while (m_q->next()) {
    }
    return amount;
}

std::vector<std::optional<double>> PriceLookup::findAll(ErpConnection& c, const QStringList& codes, int typeIndex,
                                                        int number) {
    return c.run(QStringLiteral("Fiyatlar alınıyor..."), [codes, typeIndex, number](ErpSession& s) {
        PriceLookup lookup(s, typeIndex);
        std::vector<std::optional<double>> out;
        out.reserve(size_t(codes.size()));
        s.progress(0, int(codes.size()));
        for (const QString& code : codes) {
            out.push_back(lookup.find(code, number));
            if ((out.size() & 15) == 0) s.progress(int(out.size()));
        }
        return out;
    });
}

QString ScanResult::barcodeQuery(const QString& barcode) {
    return QStringLiteral("SELECT TOP (1) STKBARSTKKOD FROM STKBARKOD WHERE STKBARKOD = ") +
           ErpConnection::literal(barcode);
}

QString ScanResult::cardQuery() {
    return QStringLiteral("SELECT STKKOD, STKCINSI, STKBIRIM, STKBIRIM2, STKDISMENSEI FROM STKKART\r\n"
                          "WHERE STKKOD = :STK");
}

ScanResult ScanResult::lookup(ErpConnection& c, const QString& barcode, int typeIndex, int number) {
    return c.run(QStringLiteral("Barkod aranıyor..."), [barcode, typeIndex, number](ErpSession& s) {
        ScanResult r;
        QString code;
        {
            ErpStatement q = s.statement();
            q.execDirect(barcodeQuery(barcode));
            if (!q.next()) return r;
            code = q.text(0);
            // Read to the end: an error after the row must not pass.
            while (q.next()) {
            }
        }
        {
            ErpStatement card = s.statement();
            card.prepare(cardQuery());
            card.setValue(QStringLiteral(":STK"), code);
            card.execute();
            if (!card.next()) {
                r.outcome = NoCard;
                return r;
            }
            r.code = card.text(0);
            r.name = card.text(1);
            r.unit1 = card.text(2);
            r.unit2 = card.text(3);
            r.origin = card.text(4);
            while (card.next()) {
            }
        }
        r.outcome = Found;
        r.price = PriceLookup(s, typeIndex).find(r.code, number);
        return r;
    });
}

void ScanResult::appendRecord(RecordTable& t, const QString& barcode,
                              const DescriptionTemplate::Templates& templates) const {
    const DescriptionTemplate::Values v{code, name, origin, unit1, unit2, barcode, price.value_or(0)};
    t.append();
    try {
        t.setField(Field::NM, barcode);
        for (int k = 0; k < 4; ++k)
            if (!templates[size_t(k)].isEmpty())
                t.setField(static_cast<Field>(k + 1), DescriptionTemplate::fill(templates[size_t(k)], k, v));
        t.setField(Field::MENSEI, origin == QLatin1String("052") ? QStringLiteral("TR") : origin);
        t.setAdet(1);
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}
