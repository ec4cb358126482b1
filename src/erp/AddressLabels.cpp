#include "AddressLabels.h"

#include "ErpConnection.h"
#include "common/TextRules.h"
#include "records/RecordTable.h"


namespace AddressLabels {

QString accountQuery() {
    return QStringList{QStringLiteral("SELECT CARKOD, CARUNVAN FROM CARKART "), QStringLiteral("WHERE 1 = 1"),
                       QStringLiteral("ORDER BY CARUNVAN")}
        .join(QStringLiteral("\r\n"));
}

std::vector<AccountRow> loadAccounts(ErpConnection& c) {
    return c.run(QStringLiteral("Cari hesaplar alınıyor..."), [](ErpSession& s) {
        ErpStatement q = s.statement();
        q.execDirect(accountQuery());
        std::vector<AccountRow> rows;
        while (q.next()) {
            AccountRow r;
            r.code = q.text(0);
            r.title = q.text(1);
            r.recId = int(rows.size()) + 1;
            rows.push_back(std::move(r));
        }
        return rows;
    });
}

std::optional<QVariantList> parseOrderStates(const QString& setting) {
    QVariantList values;
    const QString s = setting;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto skipBlanks = [&] {
        while (i < n && s[i].isSpace())
            ++i;
    };
    skipBlanks();
    if (i == n) return values; // empty: every order
    for (;;) {
        skipBlanks();
        if (i < n && s[i] == u'\'') {
            // A quoted text; a quote inside is written twice.
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += s[i++];
            }
            if (!closed) return std::nullopt;
            values << text;
        } else {
            const qsizetype start = i;
            if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
            while (i < n && s[i].isDigit() && s[i].unicode() < 128)
                ++i;
            if (i < n && s[i] == u'.') {
                ++i;
                while (i < n && s[i].isDigit() && s[i].unicode() < 128)
                    ++i;
            }
            const QString number = s.mid(start, i - start);
            bool ok = false;
            const qlonglong whole = number.toLongLong(&ok);
            if (ok)
                values << whole;
            else {
                const double d = number.toDouble(&ok);
                if (!ok) return std::nullopt;
                values << d;
            }
        }
        skipBlanks();
        if (i == n) return values;
        if (s[i] != u',') return std::nullopt;
        ++i;
    }
}

QString orderQuery(int stateCount) {
    QString condition = QStringLiteral("WHERE 1 = 1");
    if (stateCount > 0) {
        QStringList params;
        for (int k = 1; k <= stateCount; ++k)
            params << QStringLiteral(":S%1").arg(k);
        condition = QStringLiteral("WHERE SIPARIS_DRM IN (") + params.join(QStringLiteral(", ")) + u')';
    }
    return QStringList{
        QStringLiteral(
            "select CARKOD, CARUNVAN, KAYIT_TARIHI, SIPFISEVRAKNO1, GENEL_TOP from websis_siparis"),
        condition, QStringLiteral("ORDER BY CARUNVAN")}
        .join(QStringLiteral("\r\n"));
}

std::vector<AccountRow> loadOrders(ErpConnection& c, const QVariantList& states) {
    return c.run(QStringLiteral("Siparişler alınıyor..."), [states](ErpSession& s) {
        ErpStatement q = s.statement();
        q.prepare(orderQuery(int(states.size())));
        for (int k = 0; k < states.size(); ++k)
            q.setValue(QStringLiteral(":S%1").arg(k + 1), states[k]);
        q.execute();
        std::vector<AccountRow> rows;
        while (q.next()) {
            AccountRow r;
            r.code = q.text(0);
            r.title = q.text(1);
            r.orderDate = q.dateTime(2);
            r.orderNo = q.text(3);
            r.orderTotal = q.number(4);
            r.recId = int(rows.size()) + 1;
            rows.push_back(std::move(r));
        }
        return rows;
    });
}

QStringList templatePlaceholders() {
    return {"%SIRANO", "%CARUNVAN", "%ADRES1",   "%ADRES2",   "%ADRES3",  "%POSTAKODU",
            "%ILCESI", "%ILI",      "%TELEFON1", "%TELEFON2", "%TELEFON3"};
}

QString fill(const QString& templ, const QString& title, const Address& a) {
    QString t = templ;
    t.replace(QLatin1String("%CARUNVAN"), title);
    t.replace(QLatin1String("%ADRES1"), a.line1);
    t.replace(QLatin1String("%ADRES2"), a.line2);
    t.replace(QLatin1String("%ADRES3"), a.line3);
    t.replace(QLatin1String("%POSTAKODU"), a.postCode);
    t.replace(QLatin1String("%ILCESI"), a.district);
    t.replace(QLatin1String("%ILI"), a.city);
    t.replace(QLatin1String("%TELEFON1"), a.phone1);
    t.replace(QLatin1String("%TELEFON2"), a.phone2);
    t.replace(QLatin1String("%TELEFON3"), a.phone3);
    return t;
}

QString titleLine(const QString& title, int copy, int copies, int numbering) {
    if (copies == 1 || numbering == None) return title;
    if (numbering == Slash) return QStringLiteral("(%1/%2) ").arg(copies).arg(copy) + title;
    return QStringLiteral("Koli Adedi (%1/%2)\r\n").arg(copies).arg(copy) + title;
}

QString addressQuery() {
    return QStringLiteral(
        "select ADRADRES1, ADRADRES2, ADRADRES3, ADRPOSTAKOD, ADRULKE, ADRIL, ADRILCE, ADRTEL1, "
        "ADRTEL2, ADRTEL3 from ADRESLER\r\n"
        "where ADRKOD1 = :CARKOD AND ADRMODUL=2 AND ADRITEMNO = :ITEM");
}

std::vector<std::optional<Address>> findAddresses(ErpConnection& c, const QStringList& accounts, int item) {
    return c.run(QStringLiteral("Adresler alınıyor..."), [accounts, item](ErpSession& s) {
        ErpStatement q = s.statement();
        q.prepare(addressQuery());
        q.setValue(QStringLiteral(":ITEM"), item);
        std::vector<std::optional<Address>> out;
        out.reserve(size_t(accounts.size()));
        s.progress(0, int(accounts.size()));
        for (const QString& account : accounts) {
            q.setValue(QStringLiteral(":CARKOD"), account);
            q.execute();
            std::optional<Address> found;
            int rows = 0;
            while (q.next()) {
                if (++rows == 1) {
                    auto v = [&](int i) { return q.text(i); };
                    found = Address{v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9)};
                }
            }
            if (rows != 1) found.reset(); // only exactly one address counts
            out.push_back(std::move(found));
            if ((out.size() & 15) == 0) s.progress(int(out.size()));
        }
        return out;
    });
}

QStringList labelledAccounts(const std::vector<AccountRow>& rows) {
    QStringList accounts;
    for (const AccountRow& r : rows)
        if (r.copies > 0) accounts << r.code;
    return accounts;
}

void appendLabels(RecordTable& t, const std::vector<AccountRow>& rows,
                  const std::vector<std::optional<Address>>& addresses, const QString& templ, int numbering) {
    t.appendRun([&](RecordTable& t) {
        size_t k = 0;
        for (const AccountRow& r : rows) {
            if (r.copies <= 0) continue;
            if (const auto& address = addresses.at(k++)) {
                const QString text = fill(templ, r.title, *address);
                for (int i = 1; i <= r.copies; ++i)
                    t.appendWithValues(
                        {r.code, titleLine(r.title, i, r.copies, numbering), text, {}, {}, QStringLiteral("1")});
            } else {
                t.appendWithValues({r.code, r.title, QString(), {}, {}, QStringLiteral("1")});
            }
        }
    });
}

} // namespace AddressLabels
