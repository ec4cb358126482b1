#include "ErpConnection.h"

#include "common/AppError.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <thread>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide functions take UTF-16");

// The handles of one login, shared by the window and the calls running on it:
// a call given up on keeps them alive until it returns on its own.
struct ErpLink {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    int queryTimeout = 0;
    std::atomic<bool> cancel{false};
    std::atomic<bool> lost{false};
    std::mutex mutex;
    SQLHSTMT running = SQL_NULL_HSTMT;

    ~ErpLink() {
        if (connected) SQLDisconnect(dbc);
        if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    void cancelRunning() {
        cancel = true;
        std::lock_guard lock(mutex);
        // Sends the server an attention; the blocked call then ends.
        if (running) SQLCancel(running);
    }
};

namespace {

const SQLWCHAR* wide(const QString& s) {
    return reinterpret_cast<const SQLWCHAR*>(s.utf16());
}

// The client's messages for a handle; a lost connection (SQLSTATE 08xxx) is
// marked on the link so that later calls say so at once.
QString diagnostics(SQLSMALLINT type, SQLHANDLE h, ErpLink* link) {
    QStringList out;
    for (SQLSMALLINT i = 1; i <= 10; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024];
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, h, i, state, &native, text, SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc)) break;
        const QString st = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
        if (link && st.startsWith(QLatin1String("08"))) link->lost = true;
        const QString message = QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                                                   qMin<qsizetype>(length, std::size(text) - 1))
                                    .trimmed();
        if (!message.isEmpty() && !out.contains(message)) out << message;
    }
    return out.isEmpty() ? QStringLiteral("Bilinmeyen SQL hatası") : out.join(QStringLiteral("\r\n"));
}

QString lostMessage() {
    return QStringLiteral("\r\nSQL Server bağlantısı koptu.\r\n\r\nAğ bağlantısını ve sunucuyu denetleyip "
                          "pencereyi kapatıp yeniden açınız.");
}

// Named parameters (:NAME) to ODBC markers, outside quoted text and names.
QString positional(const QString& sql, QStringList& names) {
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n && sql[j] != close)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += u'?';
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

struct Job {
    explicit Job(const QString& what) : call(what) {}
    ErpCall call;
    std::function<void(ErpSession&)> fn;
    std::exception_ptr error;
};

ErpWait::Outcome waitOn(ErpWait* w, const ErpCall& call, const QDeadlineTimer& deadline, bool cancellable) {
    if (w) return w->wait(call, deadline, cancellable);
    while (!call.finished()) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) return ErpWait::Outcome::Expired;
        call.waitFor(left < 0 ? 1000 : int(qMin<qint64>(left, 1000)));
    }
    return ErpWait::Outcome::Finished;
}

} // namespace

// ---- ErpCall ---------------------------------------------------------------

bool ErpCall::finished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool ErpCall::waitFor(int ms) const {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished; });
}

void ErpCall::finish() {
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_cv.notify_all();
}

// ---- ErpSession ------------------------------------------------------------

ErpStatement ErpSession::statement() {
    if (cancelled()) throw AppError(QStringLiteral("\r\nSQL sorgusu iptal edildi."));
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_link->dbc, &h)))
        throw AppError(QStringLiteral("\r\nSQL sorgusu hazırlanamadı.\r\n\r\n") +
                       diagnostics(SQL_HANDLE_DBC, m_link->dbc, m_link.get()));
    // The driver's own limit ends a call that was given up on, a little after ours.
    if (m_link->queryTimeout > 0)
        SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(m_link->queryTimeout + ErpConnection::kCancelGraceMs / 1000)),
                       SQL_IS_UINTEGER);
    return ErpStatement(m_link, h);
}

bool ErpSession::cancelled() const {
    return m_link->cancel.load();
}

void ErpSession::progress(int done, int total) {
    m_call.m_done.store(done, std::memory_order_relaxed);
    if (total >= 0) m_call.m_total.store(total, std::memory_order_relaxed);
}

// ---- ErpConnection ---------------------------------------------------------

ErpConnection::ErpConnection() = default;

ErpConnection::~ErpConnection() {
    close();
}

void ErpConnection::open(const ErpSettings& settings, const QString& password) {
    close();
    m_lostReason.clear();
    m_queryTimeout = settings.queryTimeout;
    auto link = std::make_shared<ErpLink>();
    link->queryTimeout = m_queryTimeout;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &link->env)) ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(link->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, link->env, &link->dbc)))
        throw AppError(QStringLiteral("\r\nSQL Server istemcisi (ODBC) yüklenemedi."));
    // A silent server would otherwise block the connect for good.
    SQLSetConnectAttr(link->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(kLoginTimeoutSeconds)), 0);
    SQLSetConnectAttr(link->dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(kLoginTimeoutSeconds)), 0);

    auto job = std::make_shared<Job>(QStringLiteral("SQL Server'a bağlanılıyor..."));
    const QString connection = settings.connectionString(password);
    auto failure = std::make_shared<QString>();
    std::thread t([job, link, connection, failure] {
        const SQLRETURN rc = SQLDriverConnectW(link->dbc, nullptr, const_cast<SQLWCHAR*>(wide(connection)),
                                               SQLSMALLINT(connection.size()), nullptr, 0, nullptr,
                                               SQL_DRIVER_NOPROMPT);
        if (SQL_SUCCEEDED(rc))
            link->connected = true;
        else
            *failure = diagnostics(SQL_HANDLE_DBC, link->dbc, nullptr);
        job->call.finish();
    });
    // The driver's login timeout ends the connect; the margin covers name lookup.
    const auto outcome = waitOn(m_wait, job->call, QDeadlineTimer((kLoginTimeoutSeconds * 1000) + kCancelGraceMs), true);
    if (outcome != ErpWait::Outcome::Finished) {
        t.detach();
        throw AppError(outcome == ErpWait::Outcome::Cancelled
                           ? QStringLiteral("\r\nSQL Server bağlantısı iptal edildi.")
                           : QStringLiteral("\r\nSQL Server bağlantısı kurulamadı.\r\n\r\nSunucu %1 saniye içinde "
                                            "yanıt vermedi.")
                                 .arg(kLoginTimeoutSeconds + kCancelGraceMs / 1000));
    }
    t.join();
    if (!link->connected)
        throw AppError(QStringLiteral("\r\nSQL Server bağlantısı kurulamadı.\r\n\r\n") + *failure);
    m_link = std::move(link);
}

void ErpConnection::close() {
    m_link.reset();
}

bool ErpConnection::isOpen() const {
    return m_link && !m_link->lost;
}

void ErpConnection::requireOpen() const {
    if (m_link && m_link->lost) throw AppError(lostMessage());
    if (!m_link)
        throw AppError(!m_lostReason.isEmpty()
                           ? m_lostReason
                           : QStringLiteral("\r\nSQL Server bağlantısı yok: pencere açılırken SQL Server'a "
                                            "bağlanılamadı.\r\n\r\nSQL Server bağlantı ayarlarını ve şifreyi "
                                            "denetleyip pencereyi kapatıp yeniden açınız."));
}

void ErpConnection::runJob(const QString& what, std::function<void(ErpSession&)> fn) {
    requireOpen();
    std::shared_ptr<ErpLink> link = m_link;
    link->cancel = false;
    auto job = std::make_shared<Job>(what);
    job->fn = std::move(fn);
    std::thread t([job, link] {
        ErpSession session(link, job->call);
        try {
            job->fn(session);
        } catch (...) {
            job->error = std::current_exception();
        }
        job->fn = nullptr; // what it captured goes with it, here
        job->call.finish();
    });
    const QDeadlineTimer deadline = m_queryTimeout > 0 ? QDeadlineTimer(qint64(m_queryTimeout) * 1000)
                                                       : QDeadlineTimer(QDeadlineTimer::Forever);
    const ErpWait::Outcome outcome = waitOn(m_wait, job->call, deadline, true);
    if (outcome == ErpWait::Outcome::Finished) {
        t.join();
        if (job->error) std::rethrow_exception(job->error);
        return;
    }
    link->cancelRunning();
    const bool ended = waitOn(m_wait, job->call, QDeadlineTimer(kCancelGraceMs), false) ==
                       ErpWait::Outcome::Finished;
    if (ended) {
        t.join();
    } else {
        // The server answers nothing, not even the cancel: the call is left
        // to end on its own and the connection is given up.
        t.detach();
        m_link.reset();
        m_lostReason = QStringLiteral("\r\nSQL Server yanıt vermediği için bağlantı kesildi.\r\n\r\nAğ bağlantısını "
                                      "ve sunucuyu denetleyip pencereyi kapatıp yeniden açınız.");
    }
    QString message = outcome == ErpWait::Outcome::Cancelled
                          ? QStringLiteral("\r\nSQL sorgusu iptal edildi.")
                          : QStringLiteral("\r\nSQL Server %1 saniye içinde yanıt vermedi; sorgu iptal edildi.\r\n\r\n"
                                           "Süre sınırı barkod_ayarlar.ini dosyasının [sql] bölümündeki "
                                           "query_timeout ayarıdır.")
                                .arg(m_queryTimeout);
    if (!ended) message += QStringLiteral("\r\n\r\nSunucu iptale de yanıt vermedi; bağlantı kesildi.");
    throw AppError(message);
}

QString ErpConnection::literal(const QString& s) {
    QString q = s;
    q.replace(u'\'', QLatin1String("''"));
    return QStringLiteral("N'") + q + u'\'';
}

// ---- ErpStatement ----------------------------------------------------------

struct ErpStatement::Param {
    QString name;
    SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
    SQLULEN size = 0;
    std::vector<char> buffer;
    SQLLEN indicator = SQL_NULL_DATA;
};

namespace {
// A declared length that fits most values, so that new values seldom need a
// new declaration (which would make the driver prepare the statement again).
constexpr SQLULEN kTextSize = 4000;

// Holds the statement as the running one of its link for one client call, so
// that a cancel from the waiting thread reaches it.
class Running {
public:
    Running(ErpLink& link, SQLHSTMT h) : m_link(link) {
        std::lock_guard lock(m_link.mutex);
        if (m_link.cancel) throw AppError(QStringLiteral("\r\nSQL sorgusu iptal edildi."));
        m_link.running = h;
    }
    ~Running() {
        std::lock_guard lock(m_link.mutex);
        m_link.running = SQL_NULL_HSTMT;
    }

private:
    ErpLink& m_link;
};
} // namespace

ErpStatement::ErpStatement(std::shared_ptr<ErpLink> link, void* handle) : m_link(std::move(link)), m_h(handle) {}

ErpStatement::ErpStatement(ErpStatement&& o) noexcept
    : m_link(std::move(o.m_link)), m_h(std::exchange(o.m_h, nullptr)), m_params(std::move(o.m_params)),
      m_bound(o.m_bound), m_atEnd(o.m_atEnd) {}

ErpStatement::~ErpStatement() {
    if (m_h) SQLFreeHandle(SQL_HANDLE_STMT, m_h);
}

void ErpStatement::check(short rc, const QString& what) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
    const QString text = diagnostics(SQL_HANDLE_STMT, m_h, m_link.get());
    // The driver knows when the socket is gone, whatever state it reported.
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (SQL_SUCCEEDED(SQLGetConnectAttr(m_link->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE)
        m_link->lost = true;
    if (m_link->cancel) throw AppError(QStringLiteral("\r\nSQL sorgusu iptal edildi."));
    if (m_link->lost) throw AppError(lostMessage() + QStringLiteral("\r\n\r\n") + text);
    throw AppError(what + QStringLiteral("\r\n\r\n") + text);
}

void ErpStatement::execDirect(const QString& sql) {
    closeCursor();
    Running r(*m_link, m_h);
    check(SQLExecDirectW(m_h, const_cast<SQLWCHAR*>(wide(sql)), SQLINTEGER(sql.size())),
          QStringLiteral("\r\nSQL sorgusu çalıştırılamadı."));
    m_atEnd = false;
}

void ErpStatement::prepare(const QString& sql) {
    QStringList names;
    const QString text = positional(sql, names);
    m_params.clear();
    for (const QString& n : names) {
        auto p = std::make_unique<Param>();
        p->name = n;
        m_params.push_back(std::move(p));
    }
    m_bound = false;
    check(SQLPrepareW(m_h, const_cast<SQLWCHAR*>(wide(text)), SQLINTEGER(text.size())),
          QStringLiteral("\r\nSQL sorgusu hazırlanamadı."));
}

void ErpStatement::setValue(const QString& name, const QVariant& value) {
    const QString key = name.startsWith(u':') ? name.mid(1) : name;
    bool found = false;
    for (auto& p : m_params) {
        if (p->name.compare(key, Qt::CaseInsensitive) != 0) continue;
        found = true;
        SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
        SQLULEN size = 0;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Bool:
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
            break;
        case QMetaType::LongLong:
        case QMetaType::UInt:
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            break;
        case QMetaType::Double:
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            break;
        default:
            size = qMax<SQLULEN>(kTextSize, SQLULEN(value.toString().size()));
            if (p->cType == SQL_C_WCHAR && p->size >= SQLULEN(value.toString().size())) size = p->size;
            break;
        }
        if (cType != p->cType || sqlType != p->sqlType || size != p->size) {
            p->cType = cType;
            p->sqlType = sqlType;
            p->size = size;
            m_bound = false;
        }
        if (value.isNull()) {
            p->indicator = SQL_NULL_DATA;
            if (p->buffer.empty()) p->buffer.resize(8);
            continue;
        }
        switch (cType) {
        case SQL_C_SLONG: {
            const qint32 v = value.toInt();
            p->buffer.resize(sizeof v);
            memcpy(p->buffer.data(), &v, sizeof v);
            p->indicator = sizeof v;
            break;
        }
        case SQL_C_SBIGINT: {
            const qint64 v = value.toLongLong();
            p->buffer.resize(sizeof v);
            memcpy(p->buffer.data(), &v, sizeof v);
            p->indicator = sizeof v;
            break;
        }
        case SQL_C_DOUBLE: {
            const double v = value.toDouble();
            p->buffer.resize(sizeof v);
            memcpy(p->buffer.data(), &v, sizeof v);
            p->indicator = sizeof v;
            break;
        }
        default: {
            const QString v = value.toString();
            // Bound once with room for the declared length: later values are
            // copied in place.
            const size_t bytes = (size + 1) * sizeof(SQLWCHAR);
            if (p->buffer.size() != bytes) {
                p->buffer.assign(bytes, 0);
                m_bound = false;
            }
            memcpy(p->buffer.data(), v.utf16(), size_t(v.size()) * sizeof(SQLWCHAR));
            p->indicator = SQLLEN(v.size()) * SQLLEN(sizeof(SQLWCHAR));
            break;
        }
        }
    }
    if (!found) throw AppError(QStringLiteral("\r\nSQL sorgusunda %1 parametresi yok.").arg(name));
}

void ErpStatement::bindAll() {
    for (size_t i = 0; i < m_params.size(); ++i) {
        Param& p = *m_params[i];
        if (p.buffer.empty()) throw AppError(QStringLiteral("\r\nSQL sorgusunun %1 parametresine değer verilmedi.").arg(p.name));
        const SQLULEN size = p.cType == SQL_C_WCHAR ? p.size : 0;
        check(SQLBindParameter(m_h, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, p.cType, p.sqlType, size, 0,
                               p.buffer.data(), SQLLEN(p.buffer.size()), &p.indicator),
              QStringLiteral("\r\nSQL sorgusunun parametresi bağlanamadı."));
    }
    m_bound = true;
}

void ErpStatement::execute() {
    closeCursor();
    if (!m_bound) bindAll();
    Running r(*m_link, m_h);
    check(SQLExecute(m_h), QStringLiteral("\r\nSQL sorgusu çalıştırılamadı."));
    m_atEnd = false;
}

bool ErpStatement::next() {
    if (m_atEnd) return false;
    SQLRETURN rc;
    {
        Running r(*m_link, m_h);
        rc = SQLFetch(m_h);
    }
    if (rc == SQL_NO_DATA) {
        m_atEnd = true;
        // An error sent after the last row (or instead of the end of the
        // result) must not pass for a complete list.
        Running r(*m_link, m_h);
        const SQLRETURN more = SQLMoreResults(m_h);
        if (more == SQL_ERROR) check(more, QStringLiteral("\r\nSQL sorgusunun sonucu eksik geldi."));
        return false;
    }
    check(rc, QStringLiteral("\r\nSQL sorgusunun sonucu eksik geldi."));
    return SQL_SUCCEEDED(rc);
}

bool ErpStatement::fetchColumn(int column, short type, void* buffer, long long size, long long* indicator) {
    SQLLEN ind = 0;
    const SQLRETURN rc = SQLGetData(m_h, SQLUSMALLINT(column + 1), type, buffer, SQLLEN(size), &ind);
    check(rc, QStringLiteral("\r\nSQL sorgusunun sonucu okunamadı."));
    *indicator = ind;
    return rc != SQL_NO_DATA && ind != SQL_NULL_DATA;
}

QString ErpStatement::text(int column) {
    QString out;
    SQLWCHAR buffer[1024];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc =
            SQLGetData(m_h, SQLUSMALLINT(column + 1), SQL_C_WCHAR, buffer, SQLLEN(sizeof buffer), &ind);
        if (rc == SQL_NO_DATA || ind == SQL_NULL_DATA) break;
        check(rc, QStringLiteral("\r\nSQL sorgusunun sonucu okunamadı."));
        const qsizetype room = qsizetype(std::size(buffer)) - 1;
        const qsizetype got = (ind == SQL_NO_TOTAL || ind / qsizetype(sizeof(SQLWCHAR)) > room)
                                  ? room
                                  : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
        out += QStringView(reinterpret_cast<const char16_t*>(buffer), got);
        if (rc == SQL_SUCCESS) break;
    }
    return out;
}

double ErpStatement::number(int column) {
    double v = 0;
    long long ind = 0;
    return fetchColumn(column, SQL_C_DOUBLE, &v, sizeof v, &ind) ? v : 0.0;
}

qint64 ErpStatement::integer(int column) {
    qint64 v = 0;
    long long ind = 0;
    return fetchColumn(column, SQL_C_SBIGINT, &v, sizeof v, &ind) ? v : 0;
}

QDateTime ErpStatement::dateTime(int column) {
    SQL_TIMESTAMP_STRUCT ts{};
    long long ind = 0;
    if (!fetchColumn(column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind)) return {};
    return QDateTime(QDate(ts.year, ts.month, ts.day),
                     QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000)));
}

void ErpStatement::closeCursor() {
    m_atEnd = true;
    SQLFreeStmt(m_h, SQL_CLOSE);
}
