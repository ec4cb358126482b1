#include "SampleErp.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace tds {

static void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error("sample database: " + msg);
    }
}

void loadSampleErp(sqlite3* db) {
    exec(db, "BEGIN");
    exec(db, sampleErpSql());
    exec(db, "COMMIT");
}

QString withEan13CheckDigit(const QString& d) {
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (d[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return d + QChar('0' + (10 - sum % 10) % 10);
}

void fillLargeStock(sqlite3* db, int cards) {
    if (cards <= 0) return;
    struct Stmt {
        sqlite3_stmt* s = nullptr;
        ~Stmt() { sqlite3_finalize(s); }
    } card, barcode, price;
    auto prepare = [&](Stmt& st, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sample database: ") + sqlite3_errmsg(db));
    };
    prepare(card, "INSERT INTO STKKART VALUES (?1, ?2, 'ADET', 'KOLİ', 'TR')");
    prepare(barcode, "INSERT INTO STKBARKOD VALUES (?1, ?2, 1)");
    prepare(price, "INSERT INTO STKFIYAT VALUES (?1, ?2, 1, ?3)");
    static const char* const names[] = {"ÇİKOLATA", "ŞEKERLEME", "ÜZÜM PEKMEZİ", "IĞDIR KAYISISI", "GÖZLEME"};
    auto text = [](sqlite3_stmt* s, int i, const QString& v) {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    };
    auto step = [&](sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(std::string("sample database: ") + sqlite3_errmsg(db));
        sqlite3_reset(s);
    };
    exec(db, "BEGIN");
    for (int i = 1; i <= cards; ++i) {
        const QString code = QStringLiteral("T%1").arg(i, 7, 10, QLatin1Char('0'));
        text(card.s, 1, code);
        text(card.s, 2, QStringLiteral("TOPLU %1 %2").arg(QString::fromUtf8(names[i % 5])).arg(i));
        step(card.s);
        text(barcode.s, 1, withEan13CheckDigit(QStringLiteral("868%1").arg(i, 9, 10, QLatin1Char('0'))));
        text(barcode.s, 2, code);
        step(barcode.s);
        for (int no = 1; no <= 2; ++no) {
            text(price.s, 1, code);
            sqlite3_bind_int(price.s, 2, no);
            sqlite3_bind_double(price.s, 3, (i % 1000) * 0.25 + no * 1.5);
            step(price.s);
        }
    }
    exec(db, "COMMIT");
}

} // namespace tds
