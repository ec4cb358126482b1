#include "ErpSettings.h"

#include "common/IniFile.h"

namespace {
const QString kSec = QString::fromLatin1(ErpSettings::kSection);

// An ODBC attribute value; braced, with closing braces doubled, when it holds
// characters that would end or split it.
QString braced(const QString& v) {
    static const QString special = QStringLiteral(";{}=");
    bool needs = !v.isEmpty() && (v.front().isSpace() || v.back().isSpace());
    for (QChar c : v)
        needs = needs || special.contains(c);
    if (!needs) return v;
    QString b = v;
    b.replace(u'}', QLatin1String("}}"));
    return u'{' + b + u'}';
}
} // namespace

QString ErpSettings::defaultDriver() {
#ifdef Q_OS_WIN
    return QStringLiteral("SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

ErpSettings ErpSettings::read(const IniFile& ini) {
    ErpSettings s;
    s.server = ini.readString(kSec, QStringLiteral("server"));
    s.db = ini.readString(kSec, QStringLiteral("db"));
    s.usr = ini.readString(kSec, QStringLiteral("usr"));
    s.driver = ini.readString(kSec, QStringLiteral("odbc_driver"), defaultDriver());
    s.legacyPass = ini.readString(kSec, QStringLiteral("pass"));
    s.queryTimeout = qMax(0, ini.readInteger(kSec, QStringLiteral("query_timeout"), kDefaultQueryTimeout));
    return s;
}

void ErpSettings::write(IniFile& ini) const {
    ini.writeValues(
        kSec, {{QStringLiteral("server"), server}, {QStringLiteral("db"), db}, {QStringLiteral("usr"), usr}});
    ini.removeKey(kSec, QStringLiteral("pass"));
}

QString ErpSettings::credentialKey() const {
    return QStringLiteral("sql/%1/%2/%3").arg(server, db, usr);
}

QString ErpSettings::connectionString(const QString& password) const {
    QString host = server.trimmed();
    QString port;
    if (const qsizetype comma = host.indexOf(u','); comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    const bool freetds = driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive);
    QString s = QStringLiteral("DRIVER={%1};SERVER=%2;")
                    .arg(driver, freetds || port.isEmpty() ? braced(host) : braced(host + u',' + port));
    if (freetds && !port.isEmpty()) s += QStringLiteral("PORT=%1;").arg(port);
    s += QStringLiteral("DATABASE=%1;UID=%2;PWD=%3;").arg(braced(db), braced(usr), braced(password));
    // Encryption is asked for, as current servers expect; a server that offers
    // none is still reached.
    if (freetds) s += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;Encryption=request;");
    return s;
}
