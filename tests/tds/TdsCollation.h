// SQL Server collations the fixture knows, and the single-byte code pages behind them:
// VARCHAR data and plain '...' literals live in the code page, NVARCHAR keeps any text.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tds {

struct Collation {
    QString name;     // "Turkish_CI_AS"
    QByteArray bytes; // the five bytes of TDS COLLATION: LCID and flags, then the sort id
    int codePage = 1254;
};

// A supported collation by name (case-insensitive): Turkish_CI_AS, Turkish_CS_AS,
// Latin1_General_CI_AS, Latin1_General_CS_AS, SQL_Latin1_General_CP1_CI_AS.
std::optional<Collation> collationByName(const QString &name);
const Collation &turkishCollation();

// The code page of five collation bytes: 1254 for Turkish LCIDs, 65001 for UTF-8 ones, else 1252.
int codePageOf(const char collation[5]);

// Characters the code page lacks become '?', as SQL Server does without a best fit.
QByteArray encodeCodePage(const QString &text, int codePage);
QString decodeCodePage(const QByteArray &bytes, int codePage);
bool fitsCodePage(const QString &text, int codePage);
// What is left of `text` after a trip through the code page.
inline QString throughCodePage(const QString &text, int codePage) {
    return decodeCodePage(encodeCodePage(text, codePage), codePage);
}

} // namespace tds
