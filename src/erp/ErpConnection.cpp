#include "ErpConnection.h"

#include "common/AppError.h"

#include <QAtomicInt>
#include <QSqlError>

namespace {
QAtomicInt g_next;

QString clientMessage(const QSqlError& e) {
    QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Bilinmeyen SQL hatası") : text;
}
} // namespace

ErpConnection::ErpConnection() : m_name(QStringLiteral("erp-%1").arg(g_next.fetchAndAddRelaxed(1))) {}

ErpConnection::~ErpConnection() {
    close();
    QSqlDatabase::removeDatabase(m_name);
}

void ErpConnection::open(const ErpSettings& settings, const QString& password) {
    close();
    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    if (!db.isValid()) throw AppError(QStringLiteral("\r\nSQL Server istemcisi (ODBC) yüklenemedi."));
    db.setDatabaseName(settings.connectionString(password));
    // A silent server would otherwise block the window for good.
    db.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(kLoginTimeoutSeconds));
    if (!db.open()) {
        const QString message = clientMessage(db.lastError());
        db.setDatabaseName(QString()); // the connection string holds the password
        throw AppError(QStringLiteral("\r\nSQL Server bağlantısı kurulamadı.\r\n\r\n") + message);
    }
}

void ErpConnection::close() {
    if (!QSqlDatabase::contains(m_name)) return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.close();
}

bool ErpConnection::isOpen() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlQuery ErpConnection::query() const {
    // Without a connection the client's own error would be empty.
    if (!isOpen())
        throw AppError(QStringLiteral(
            "\r\nSQL Server bağlantısı yok: pencere açılırken SQL Server'a bağlanılamadı.\r\n\r\n"
            "SQL Server bağlantı ayarlarını ve şifreyi denetleyip pencereyi kapatıp yeniden açınız."));
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    // Server cursors would cost one round trip per row.
    q.setForwardOnly(true);
    return q;
}

void ErpConnection::prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql))
        throw AppError(QStringLiteral("\r\nSQL sorgusu hazırlanamadı.\r\n\r\n") +
                       clientMessage(q.lastError()));
}

void ErpConnection::exec(QSqlQuery& q, const QString& what) {
    const bool ok = what.isNull() ? q.exec() : q.exec(what);
    if (!ok)
        throw AppError(QStringLiteral("\r\nSQL sorgusu çalıştırılamadı.\r\n\r\n") +
                       clientMessage(q.lastError()));
}

QString ErpConnection::literal(const QString& s) {
    QString q = s;
    q.replace(u'\'', QLatin1String("''"));
    return u'\'' + q + u'\'';
}
