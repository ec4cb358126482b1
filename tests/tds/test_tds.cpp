// The TDS fixture against real clients: Qt's QODBC over unixODBC + FreeTDS, and a raw
// socket client for packet-level behaviour FreeTDS hides (packet sizes, ATTENTION, resets).
#include "SqlTranslate.h"
#include "SqliteTurkish.h"
#include "TdsServer.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <iconv.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TdsEncryption)
Q_DECLARE_METATYPE(TdsTls)

namespace {

QString connectionString(quint16 port, const QString& user = QStringLiteral("eta"),
                         const QString& password = QStringLiteral("Gizli*123"),
                         const QString& database = QStringLiteral("ETA_TEST")) {
    return QStringLiteral(
               "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3;PWD=%4;TDS_Version=7.4;"
               "ClientCharset=UTF-8")
        .arg(port)
        .arg(database, user, password);
}

QSqlDatabase openOdbc(const QString& name, const QString& connection) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(connection);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5"));
    db.open();
    return db;
}

// A connection of its own, removed when it goes out of scope (queries on it must go first).
struct OwnConnection {
    QString name;
    QSqlDatabase db;
    OwnConnection(const QString& n, const QString& connection) : name(n), db(openOdbc(n, connection)) {}
    ~OwnConnection() {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlQuery query() const {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        return q;
    }
};

// Relays one client connection to `target` and keeps what passes each way.
class TapProxy {
public:
    explicit TapProxy(quint16 target) : m_target(target) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] { relay(); });
    }
    ~TapProxy() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    QByteArray fromClient() const {
        std::lock_guard lock(m_mutex);
        return m_up;
    }
    QByteArray fromServer() const {
        std::lock_guard lock(m_mutex);
        return m_down;
    }
    quint16 port = 0;

private:
    void relay() {
        pollfd l{m_listen, POLLIN, 0};
        while (!m_stop && ::poll(&l, 1, 50) <= 0) {
        }
        if (m_stop) return;
        const int client = ::accept(m_listen, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(m_target);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            bool open = true;
            while (open && !m_stop) {
                if (::poll(fds, 2, 50) <= 0) continue;
                for (int side = 0; side < 2 && open; ++side) {
                    if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    char buf[65536];
                    const ssize_t n = ::recv(fds[side].fd, buf, sizeof buf, 0);
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    {
                        std::lock_guard lock(m_mutex);
                        (side == 0 ? m_up : m_down).append(buf, int(n));
                    }
                    ::send(fds[1 - side].fd, buf, size_t(n), MSG_NOSIGNAL);
                }
            }
        }
        ::close(client);
        ::close(server);
    }

    quint16 m_target;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_up, m_down;
};

// Every row's first column, as text.
QStringList firstColumn(QSqlQuery& q) {
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool validEan13(const QString& code) {
    if (code.size() != 13) return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        if (!code[i].isDigit()) return false;
        sum += code[i].digitValue() * (i % 2 ? 3 : 1);
    }
    return code[12].digitValue() == (10 - sum % 10) % 10;
}

QByteArray ucs2(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Text in the Turkish Windows code page, by the C library's converter.
QByteArray windows1254(const QString& s) {
    const iconv_t cd = iconv_open("CP1254", "UTF-8");
    if (cd == iconv_t(-1)) return {};
    QByteArray in = s.toUtf8();
    QByteArray out(in.size(), 0);
    char* src = in.data();
    char* dst = out.data();
    size_t left = size_t(in.size()), room = size_t(out.size());
    const size_t done = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (done == size_t(-1)) return {};
    out.truncate(out.size() - qsizetype(room));
    return out;
}

// A TDS client written from the protocol description, independent of the server's code.
class RawClient {
public:
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }

    bool connectTo(quint16 port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }

    void send(quint8 type, const QByteArray& payload, int packetSize, quint8 status = 0) {
        const int chunk = packetSize - 8;
        int at = 0;
        quint8 id = 1;
        do {
            const int n = std::min(chunk, int(payload.size()) - at);
            const bool last = at + n >= payload.size();
            QByteArray packet(8, 0);
            packet[0] = char(type);
            packet[1] = char(status | (last ? 0x01 : 0x00));
            qToBigEndian<quint16>(quint16(n + 8), packet.data() + 2);
            packet[6] = char(id++);
            packet += payload.mid(at, n);
            ::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL);
            at += n;
        } while (at < payload.size());
    }

    struct Reply {
        QByteArray payload;
        QList<int> packetSizes;
        bool complete = false;
    };

    // Reads packets up to the one marked end-of-message.
    Reply read(int maxPackets = 1'000'000) {
        Reply r;
        for (int i = 0; i < maxPackets; ++i) {
            QByteArray header = readExactly(8);
            if (header.size() != 8) return r;
            const int len = qFromBigEndian<quint16>(header.constData() + 2);
            r.payload += readExactly(len - 8);
            r.packetSizes << len;
            if (header[1] & 0x01) {
                r.complete = true;
                return r;
            }
        }
        return r;
    }

    bool login(quint16 port, int packetSize, const QString& password = QStringLiteral("Gizli*123")) {
        if (!connectTo(port)) return false;
        // PRELOGIN: version and "encryption off", then the terminator.
        const QByteArray pre = QByteArray::fromHex("00000b0006"
                                                   "0100110001"
                                                   "ff"
                                                   "0f0007d00000"
                                                   "00");
        send(0x12, pre, 4096);
        if (!read().complete) return false;
        send(0x10, login7(QStringLiteral("eta"), password, QStringLiteral("ETA_TEST"), quint32(packetSize)),
             4096);
        const Reply r = read();
        return r.complete && r.payload.contains(char(0xAD)) && !r.payload.contains(char(0xAA));
    }

    static QByteArray login7(const QString& user, const QString& password, const QString& database,
                             quint32 packetSize) {
        QByteArray pw = ucs2(password);
        for (char& c : pw) {
            const quint8 x = quint8(c);
            c = char(quint8(x << 4 | x >> 4) ^ 0xA5);
        }
        const QList<QByteArray> fields = {ucs2("testhost"), ucs2(user),        pw,
                                          ucs2("test_tds"), ucs2("127.0.0.1"), QByteArray(),
                                          ucs2("raw"),      QByteArray(),      ucs2(database)};
        QByteArray fixed(94, 0);
        QByteArray data;
        qToLittleEndian<quint32>(0x74000004, fixed.data() + 4);
        qToLittleEndian<quint32>(packetSize, fixed.data() + 8);
        int at = 36;
        for (const QByteArray& f : fields) {
            qToLittleEndian<quint16>(quint16(94 + data.size()), fixed.data() + at);
            qToLittleEndian<quint16>(quint16(f.size() / 2), fixed.data() + at + 2);
            data += f;
            at += 4;
        }
        for (at = 78; at < 90; at += 4)
            qToLittleEndian<quint16>(quint16(94 + data.size()), fixed.data() + at);
        qToLittleEndian<quint32>(quint32(94 + data.size()), fixed.data());
        return fixed + data;
    }

    static QByteArray batch(const QString& sql) {
        QByteArray headers(22, 0); // ALL_HEADERS holding one transaction descriptor
        qToLittleEndian<quint32>(22, headers.data());
        qToLittleEndian<quint32>(18, headers.data() + 4);
        qToLittleEndian<quint16>(2, headers.data() + 8);
        qToLittleEndian<quint32>(1, headers.data() + 18);
        return headers + ucs2(sql);
    }

    // RPC parameters: name, status, TYPE_INFO, value.
    static QByteArray paramName(const QString& n) { return QByteArray(1, char(n.size())) + ucs2(n); }
    static QByteArray intParam(const QString& n, std::optional<qint32> v, bool output = false) {
        QByteArray p = paramName(n) + QByteArray(1, char(output ? 1 : 0)) + QByteArray::fromHex("2604");
        if (!v) return p + QByteArray(1, 0);
        QByteArray value(4, 0);
        qToLittleEndian<qint32>(*v, value.data());
        return p + QByteArray(1, 4) + value;
    }
    static QByteArray textParam(const QString& n, const QString& v) {
        QByteArray len(2, 0);
        qToLittleEndian<quint16>(quint16(v.size() * 2), len.data());
        return paramName(n) + QByteArray(1, 0) +
               QByteArray::fromHex("e7401f"
                                   "1f04d00000") +
               len + ucs2(v);
    }
    // A request calling `proc` (0xFFFF and an id, or a name) with `params`.
    static QByteArray rpc(const QByteArray& proc, const QByteArray& params) {
        return batch(QString()) + proc + QByteArray(2, 0) + params;
    }

    int fd = -1;

private:
    QByteArray readExactly(int n) {
        QByteArray out;
        while (out.size() < n) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return out;
            char buf[65536];
            const ssize_t got = ::recv(fd, buf, size_t(std::min<qsizetype>(n - out.size(), sizeof buf)), 0);
            if (got <= 0) return out;
            out.append(buf, int(got));
        }
        return out;
    }
};

struct Done {
    quint8 token = 0;
    quint16 status = 0;
    quint64 rows = 0;
};

// The DONE token that closes a reply.
Done lastDone(const QByteArray& payload) {
    Done d;
    if (payload.size() < 13) return d;
    const char* p = payload.constData() + payload.size() - 13;
    d.token = quint8(p[0]);
    d.status = qFromLittleEndian<quint16>(p + 1);
    d.rows = qFromLittleEndian<quint64>(p + 5);
    return d;
}

} // namespace

class TestTds : public QObject {
    Q_OBJECT

    std::unique_ptr<TdsServer> server;
    quint16 port = 0;
    QSqlDatabase db;

    QSqlQuery query() {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        return q;
    }

private Q_SLOTS:
    void initTestCase() {
        server = std::make_unique<TdsServer>();
        port = server->start();
        db = openOdbc(QStringLiteral("main"), connectionString(port));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    }

    void cleanupTestCase() {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("main"));
        server.reset();
    }

    void translation_data() {
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QString>("sqlite");
        QTest::newRow("top in parentheses") << "SELECT TOP (1) STKKOD FROM STKKART ORDER BY STKKOD"
                                            << "SELECT STKKOD FROM STKKART ORDER BY STKKOD LIMIT (1)";
        QTest::newRow("top distinct") << "select distinct top 5 a from t"
                                      << "select distinct a from t LIMIT 5";
        QTest::newRow("top in a derived table")
            << "SELECT * FROM (SELECT TOP 2 a FROM t ORDER BY a DESC) x ORDER BY a"
            << "SELECT * FROM (SELECT a FROM t ORDER BY a DESC LIMIT 2) x ORDER BY a";
        QTest::newRow("top parameter") << "SELECT TOP (@P1) a FROM t"
                                       << "SELECT a FROM t LIMIT (@P1)";
        QTest::newRow("top 100 percent") << "SELECT TOP 100 PERCENT a FROM t"
                                         << "SELECT a FROM t";
        QTest::newRow("unicode literal and brackets")
            << "SELECT [STK KOD] FROM [dbo].[STKKART] WHERE A = N'ş'"
            << "SELECT \"STK KOD\" FROM \"STKKART\" WHERE A = 'ş'";
        QTest::newRow("database prefixes")
            << "SELECT a FROM ETA_TEST.dbo.t JOIN ETA_TEST..u ON 1=1 JOIN [dbo].[v] ON 1=1"
            << "SELECT a FROM t JOIN u ON 1=1 JOIN \"v\" ON 1=1";
        QTest::newRow("alias named like the schema is kept") << "SELECT dbo FROM t dbo"
                                                             << "SELECT dbo FROM t dbo";
        QTest::newRow("isnull") << "SELECT ISNULL(a, 0) FROM t"
                                << "SELECT IFNULL(a, 0) FROM t";
        QTest::newRow("table hints") << "SELECT a FROM t WITH (NOLOCK) JOIN u (NOLOCK) ON 1=1"
                                     << "SELECT a FROM t  JOIN u  ON 1=1";
        QTest::newRow("convert") << "SELECT CONVERT(NVARCHAR(MAX), a) FROM t"
                                 << "SELECT CAST( a AS NVARCHAR) FROM t";
        QTest::newRow("left and right")
            << "SELECT LEFT(a, 2), RIGHT(a, 1) FROM t LEFT JOIN u ON 1=1"
            << "SELECT tsql_left(a, 2), tsql_right(a, 1) FROM t LEFT JOIN u ON 1=1";
        QTest::newRow("globals") << "select @@spid, @@trancount"
                                 << "select 51, 0";
        QTest::newRow("strings keep their text") << "SELECT 'TOP 5 [x] dbo.y', N'O''NEIL'"
                                                 << "SELECT 'TOP 5 [x] dbo.y', 'O''NEIL'";
        QTest::newRow("concatenation") << "SELECT a + ' ' + b, c + 1, LTRIM(d) + e FROM t WHERE f + 1 = 2"
                                       << "SELECT a || ' ' || b, c + 1, LTRIM(d) || e FROM t WHERE f + 1 = 2";
        QTest::newRow("collation names") << "SELECT a FROM t ORDER BY a COLLATE Turkish_CI_AS"
                                         << "SELECT a FROM t ORDER BY a COLLATE TURKISH_CI";
    }

    void translation() {
        QFETCH(QString, tsql);
        QFETCH(QString, sqlite);
        QCOMPARE(tds::translate(tsql).sql, sqlite);
    }

    void batchSplitting_data() {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("set then select")
            << "SET NOCOUNT ON SELECT 1" << QStringList{"SET NOCOUNT ON", "SELECT 1"};
        QTest::newRow("semicolons") << "select 1; select 2;" << QStringList{"select 1", "select 2"};
        QTest::newRow("union stays whole")
            << "SELECT 1 UNION ALL SELECT 2" << QStringList{"SELECT 1 UNION ALL SELECT 2"};
        QTest::newRow("insert select stays whole")
            << "INSERT INTO t (a) SELECT a FROM u" << QStringList{"INSERT INTO t (a) SELECT a FROM u"};
        QTest::newRow("update set stays whole")
            << "UPDATE t SET a = 1 WHERE b = 2" << QStringList{"UPDATE t SET a = 1 WHERE b = 2"};
        QTest::newRow("subquery stays whole")
            << "SELECT (SELECT 1) SELECT 2" << QStringList{"SELECT (SELECT 1)", "SELECT 2"};
        QTest::newRow("semicolon in a string")
            << "SELECT ';' ; USE [ETA_TEST]" << QStringList{"SELECT ';'", "USE [ETA_TEST]"};
    }

    void batchSplitting() {
        QFETCH(QString, batch);
        QFETCH(QStringList, statements);
        QStringList got;
        for (const tds::Statement& st : tds::splitBatch(batch))
            got << st.text;
        QCOMPARE(got, statements);
    }

    void turkishRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("likeMatches");
        QTest::addColumn<bool>("equal");
        QTest::newRow("dotted i pairs") << "istanbul"
                                        << "İSTANBUL" << true << true;
        QTest::newRow("dotless i pairs") << "ılık"
                                         << "ILIK" << true << true;
        QTest::newRow("i is not ı") << "islak"
                                    << "ıslak" << false << false;
        QTest::newRow("I is not İ") << "IĞDIR"
                                    << "İĞDIR" << false << false;
        QTest::newRow("other letters") << "şğüöç"
                                       << "ŞĞÜÖÇ" << true << true;
        QTest::newRow("trailing spaces") << "DE  "
                                         << "DE" << false << true;
        QTest::newRow("wildcards") << "ÇİKOLATA"
                                   << "%ç_kolata%" << true << false;
        QTest::newRow("set") << "Şeker"
                             << "[ÇŞ]%" << true << false;
        QTest::newRow("negated set") << "Şeker"
                                     << "[^ÇŞ]%" << false << false;
        QTest::newRow("range") << "b1"
                               << "[a-c][0-9]" << true << false;
        QTest::newRow("percent needs all") << "abc"
                                           << "a%d" << false << false;
    }

    void turkishRules() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, likeMatches);
        QFETCH(bool, equal);
        QCOMPARE(tds::turkishLike(text, pattern), likeMatches);
        QCOMPARE(tds::turkishCompare(text, pattern) == 0, equal);
    }

    void turkishTextRoundTrip() {
        QSqlQuery q = query();
        QVERIFY2(q.exec("SELECT STKCINSI FROM STKKART WHERE STKKOD = '1002'"),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("O'NEIL ÇİKOLATA 80 G"));

        const QString text = QStringLiteral("ığüşöç İĞÜŞÖÇ â €");
        QVERIFY(q.exec(QStringLiteral("SELECT N'%1' AS T, 'x', COUNT(*) FROM CARKART").arg(text)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), text);
        // SQL Server names aliased columns only.
        QCOMPARE(q.record().fieldName(0), QStringLiteral("T"));
        QCOMPARE(q.record().fieldName(1), QString());
        QCOMPARE(q.value(2).toInt(), 10);
    }

    void rankingFunctionsAreBigint() {
        QSqlQuery q = query();
        // Directly, and through a derived table as the price lookup does.
        QVERIFY(q.exec("SELECT ROW_NUMBER() OVER (ORDER BY STKKOD) AS RN, COUNT(*) OVER () AS N, "
                       "DENSE_RANK() OVER (ORDER BY STKBIRIM), STKBARITEMNO FROM STKKART "
                       "JOIN STKBARKOD ON STKBARSTKKOD = STKKOD WHERE STKKOD = '1003'"));
        QVERIFY(q.next());
        QCOMPARE(q.record().field(0).metaType().id(), QMetaType::LongLong);
        QCOMPARE(q.record().field(1).metaType().id(), QMetaType::Int);
        QCOMPARE(q.record().field(2).metaType().id(), QMetaType::LongLong);
        QCOMPARE(q.record().field(3).metaType().id(), QMetaType::Int);
        QVERIFY(q.exec(
            "SELECT RNO, STKFIYTUTAR FROM (SELECT ROW_NUMBER() OVER (ORDER BY STKFIYITEMNO) AS RNO, "
            "STKFIYTUTAR FROM STKFIYAT WHERE STKFIYSTKKOD = '1001' AND STKFIYNO = 2) AS L WHERE RNO = 2"));
        QVERIFY(q.next());
        QCOMPARE(q.record().field(0).metaType().id(), QMetaType::LongLong);
        QCOMPARE(q.value(0).toLongLong(), 2);
        QCOMPARE(q.value(1).toDouble(), 4.5);
    }

    // ERP tables hold VARCHAR in Turkish_CI_AS: code page 1254 on the wire, UTF-8 out of FreeTDS.
    void varcharInTurkishCodePage() {
        TdsServer own;
        const quint16 ownPort = own.start();
        const QString letters = QStringLiteral("şığİŞĞçöü ÇÖÜ ıi");
        {
            OwnConnection c(QStringLiteral("varchar"), connectionString(ownPort));
            QSqlQuery q = c.query();
            QVERIFY(q.prepare("INSERT INTO CARKART VALUES ('C0100', ?)"));
            q.addBindValue(letters);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(q.exec("SELECT CARUNVAN FROM CARKART WHERE CARKOD = 'C0100'"));
            QCOMPARE(firstColumn(q), QStringList{letters});
            QVERIFY(q.exec("SELECT CARUNVAN FROM CARKART WHERE CARUNVAN = 'ŞIĞİŞĞÇÖÜ çöü Iİ'"));
            QCOMPARE(firstColumn(q), QStringList{letters});
        }
        RawClient raw;
        QVERIFY(raw.login(ownPort, 4096));
        raw.send(0x01, RawClient::batch("SELECT CARUNVAN FROM CARKART WHERE CARKOD = 'C0100'"), 4096);
        const RawClient::Reply r = raw.read();
        // COLMETADATA: BIGVARCHAR(80) in LCID 0x041F, case-insensitive; then the row in bytes of code page
        // 1254.
        QVERIFY(r.payload.contains(QByteArray::fromHex("a75000"
                                                       "1f04d00000")));
        const QByteArray bytes = windows1254(letters);
        QCOMPARE(bytes.size(), letters.size());
        QByteArray row(1, char(0xD1));
        row += char(bytes.size());
        row += char(0);
        QVERIFY(r.payload.contains(QByteArray(row + bytes)));
    }

    void databaseCollation_data() {
        QTest::addColumn<QString>("collation");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("matches");
        // 10 cards have ş or Ş in their names, 11 have ü or Ü.
        QTest::newRow("Turkish database, plain literal") << "Turkish_CI_AS"
                                                         << "'ş'"
                                                         << "ş" << 10;
        QTest::newRow("Turkish database, N literal") << "Turkish_CI_AS"
                                                     << "N'ş'"
                                                     << "ş" << 10;
        QTest::newRow("Western database, plain literal") << "Latin1_General_CI_AS"
                                                         << "'ş'"
                                                         << "?" << 0;
        QTest::newRow("Western database, N literal") << "Latin1_General_CI_AS"
                                                     << "N'ş'"
                                                     << "ş" << 10;
        QTest::newRow("Western database, letter it has") << "SQL_Latin1_General_CP1_CI_AS"
                                                         << "'ü'"
                                                         << "ü" << 11;
    }

    // A plain literal is read in the database's code page before the Turkish column sees it.
    void databaseCollation() {
        QFETCH(QString, collation);
        QFETCH(QString, literal);
        QFETCH(QString, shown);
        QFETCH(int, matches);
        TdsServer::Options o;
        o.databaseCollation = collation;
        TdsServer own(o);
        const quint16 ownPort = own.start();
        OwnConnection c(QStringLiteral("collation"), connectionString(ownPort));
        QSqlQuery q = c.query();
        QVERIFY(q.exec(QStringLiteral("SELECT %1").arg(literal)));
        QCOMPARE(firstColumn(q), QStringList{shown});
        QVERIFY(q.exec(
            QStringLiteral("SELECT COUNT(*) FROM STKKART WHERE STKCINSI LIKE '%' + %1 + '%'").arg(literal)));
        QCOMPARE(firstColumn(q), QStringList{QString::number(matches)});
        // QODBC sends text parameters as VARCHAR, which FreeTDS encodes in the code page the server
        // announced at login: on a Western database it refuses ş itself.
        QVERIFY(q.prepare("SELECT COUNT(*) FROM STKKART WHERE STKCINSI LIKE ?"));
        q.addBindValue(QStringLiteral("%ş%"));
        const bool turkish = collation.startsWith(QLatin1String("Turkish"));
        QCOMPARE(q.exec(), turkish);
        if (turkish)
            QCOMPARE(firstColumn(q), QStringList{"10"});
        else
            QVERIFY2(q.lastError().text().contains("could not be converted"),
                     qPrintable(q.lastError().text()));
    }

    void columnTypesAndNulls() {
        QSqlQuery q = query();
        QVERIFY(q.exec("SELECT KAYIT_TARIHI, GENEL_TOP, SIPARIS_DRM, CARUNVAN FROM websis_siparis "
                       "WHERE SIPFISEVRAKNO1 = 'SIP000012'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDateTime(), QDateTime(QDate(2025, 3, 15), QTime(10, 10)));
        QCOMPARE(q.record().field(1).metaType().id(), QMetaType::Double);
        QVERIFY(q.value(1).isNull());
        QCOMPARE(q.value(2).metaType().id(), QMetaType::Int);
        QCOMPARE(q.value(2).toInt(), 9);
        QCOMPARE(q.value(3).toString(), QStringLiteral("ŞİMŞEK ELEKTRİK"));
        QVERIFY(!q.next());

        QVERIFY(q.exec(
            "SELECT STKKOD, STKBIRIM2, STKDISMENSEI FROM STKKART WHERE STKKOD IN ('1003', '1004', '1005') "
            "ORDER BY STKKOD"));
        QVERIFY(q.next());
        QCOMPARE(q.value(2).toString(), QStringLiteral(" DE ")); // spaces survive
        QVERIFY(q.next());
        QVERIFY(!q.value(2).isNull());
        QCOMPARE(q.value(2).toString(), QString());
        QVERIFY(q.next());
        QVERIFY(q.value(1).isNull());
        QVERIFY(q.value(2).isNull());

        QVERIFY(q.exec("SELECT K.STKKOD, F.STKFIYTUTAR, B.STKBARITEMNO FROM STKKART K "
                       "LEFT JOIN STKFIYAT F ON F.STKFIYSTKKOD = K.STKKOD "
                       "LEFT JOIN STKBARKOD B ON B.STKBARSTKKOD = K.STKKOD WHERE K.STKKOD = '1034'"));
        QVERIFY(q.next());
        QVERIFY(q.value(1).isNull());
        QVERIFY(q.value(2).isNull());

        // Expression columns get types from their values.
        QVERIFY(q.exec("SELECT COUNT(*) AS N, MAX(STKFIYTUTAR) AS M, GETDATE() AS D FROM STKFIYAT"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).metaType().id(), QMetaType::Int);
        QCOMPARE(q.value(1).toDouble(), 181.4);
        QCOMPARE(q.value(2).metaType().id(), QMetaType::QDateTime);
        QVERIFY(qAbs(q.value(2).toDateTime().secsTo(QDateTime::currentDateTime())) < 3600);
    }

    void preparedNamedParameter() {
        server->clearStatements();
        QSqlQuery q = query();
        QVERIFY(q.prepare("SELECT STKCINSI, STKBIRIM FROM STKKART WHERE STKKOD = :STKKOD"));
        q.bindValue(":STKKOD", QStringLiteral("1006"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("İNCE BELLİ ÇAY BARDAĞI 6'LI"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("TAKIM"));
        // FreeTDS turned the ? into @P1 and sent an RPC, not a batch with the value pasted in.
        QVERIFY(server->lastBatch().contains(QLatin1String("@P1")));
        const QStringList rpc = server->rpcCalls();
        QVERIFY2(rpc.contains("sp_prepexec") || rpc.contains("sp_execute") || rpc.contains("sp_executesql"),
                 qPrintable(rpc.join(',')));
    }

    void preparedTypedParameters_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("text in a Turkish code page, other case")
            << "SELECT STKKOD FROM STKKART WHERE STKCINSI = ?"
            << QVariantList{QStringLiteral("o'NEIL çikolata 80 g")} << QStringList{"1002"};
        QTest::newRow("int and double")
            << "SELECT COUNT(*) FROM STKFIYAT WHERE STKFIYNO = ? AND STKFIYTUTAR > ?"
            << QVariantList{2, 100.5} << QStringList{"19"};
        QTest::newRow("date range") << "SELECT SIPFISEVRAKNO1 FROM websis_siparis WHERE KAYIT_TARIHI >= ? "
                                       "AND KAYIT_TARIHI < ? ORDER BY KAYIT_TARIHI"
                                    << QVariantList{QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                    QDateTime(QDate(2025, 2, 1), QTime(0, 0))}
                                    << QStringList{"SIP000005", "SIP000006"};
        QTest::newRow("like pattern") << "SELECT STKKOD FROM STKKART WHERE STKCINSI LIKE ? ORDER BY STKKOD"
                                      << QVariantList{QStringLiteral("%iç%")} << QStringList{"1012"};
        QTest::newRow("null") << "SELECT COUNT(*) FROM STKKART WHERE STKBIRIM2 IS NULL AND ? IS NULL"
                              << QVariantList{QVariant(QMetaType(QMetaType::QString))} << QStringList{"10"};
        QTest::newRow("two text parameters")
            << "SELECT ADRILCE FROM ADRESLER WHERE ADRKOD1 = ? AND ADRIL = ? AND ADRITEMNO = ? ORDER BY "
               "ADRPOSTAKOD"
            << QVariantList{QStringLiteral("C0008"), QStringLiteral("giresun"), 1}
            << QStringList{"MERKEZ", "GÖRELE"};
    }

    void preparedTypedParameters() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QStringList, expected);
        QSqlQuery q = query();
        QVERIFY(q.prepare(sql));
        for (const QVariant& p : params)
            q.addBindValue(p);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(firstColumn(q), expected);
    }

    void preparedQueryReexecuted() {
        QSqlQuery all = query();
        QVERIFY(all.exec("SELECT STKKOD, STKCINSI FROM STKKART"));
        QMap<QString, QString> names;
        while (all.next())
            names.insert(all.value(0).toString(), all.value(1).toString());
        QCOMPARE(names.size(), 36);

        server->clearStatements();
        QSqlQuery q = query();
        QVERIFY(q.prepare("SELECT STKCINSI FROM STKKART WHERE STKKOD = :STKKOD"));
        int runs = 0;
        for (int round = 0; round < 3; ++round) {
            for (auto it = names.cbegin(); it != names.cend(); ++it) {
                q.bindValue(":STKKOD", it.key());
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                QCOMPARE(firstColumn(q), QStringList{it.value()});
                ++runs;
            }
        }
        const QStringList rpc = server->rpcCalls();
        const auto executions =
            rpc.count("sp_prepexec") + rpc.count("sp_execute") + rpc.count("sp_executesql");
        QCOMPARE(executions, runs);
    }

    void tsqlQueries_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("top (1)") << "SELECT TOP (1) STKKOD FROM STKKART ORDER BY STKKOD DESC"
                                 << QStringList{"1036"};
        QTest::newRow("top 3") << "SELECT TOP 3 STKKOD FROM STKKART ORDER BY STKKOD"
                               << QStringList{"1001", "1002", "1003"};
        QTest::newRow("brackets, dbo, hint, N''") << "SELECT TOP (2) [STKKOD] FROM [dbo].[STKKART] WITH "
                                                     "(NOLOCK) WHERE [STKDISMENSEI] = N'052' ORDER BY STKKOD"
                                                  << QStringList{"1001", "1007"};
        QTest::newRow("row_number in a derived table")
            << "SELECT X.STKFIYTUTAR FROM (SELECT STKFIYTUTAR, ROW_NUMBER() OVER (ORDER BY STKFIYITEMNO) AS "
               "RN "
               "FROM STKFIYAT WHERE STKFIYSTKKOD = '1001' AND STKFIYNO = 2) X WHERE X.RN = 2"
            << QStringList{"4.5"};
        QTest::newRow("nested top")
            << "SELECT STKKOD FROM (SELECT TOP 2 STKKOD FROM STKKART ORDER BY STKKOD DESC) T "
               "ORDER BY STKKOD"
            << QStringList{"1035", "1036"};
        QTest::newRow("isnull") << "SELECT ISNULL(STKBIRIM2, 'YOK') FROM STKKART WHERE STKKOD = '1005'"
                                << QStringList{"YOK"};
        QTest::newRow("convert")
            << "SELECT CONVERT(NVARCHAR(10), STKFIYNO) + 'x' FROM STKFIYAT WHERE STKFIYSTKKOD = "
               "'1002' ORDER BY STKFIYNO"
            << QStringList{"1x", "2x"};
        QTest::newRow("string concatenation")
            << "SELECT STKKOD + ' ' + STKBIRIM + STKCINSI, STKFIYNO + 1 FROM STKKART "
               "JOIN STKFIYAT ON STKFIYSTKKOD = STKKOD WHERE STKKOD = '1026' AND "
               "STKFIYNO + 1 = 3 AND STKFIYITEMNO = 1"
            << QStringList{"1026 ADETSÜT TAM YAĞLI 1 L"};
        QTest::newRow("turkish order")
            << "SELECT CARUNVAN FROM CARKART ORDER BY CARUNVAN"
            << QStringList{"ÇAĞLAYAN KIRTASİYE",     "DOĞU ANADOLU TOPTAN GIDA",
                           "EGE ZEYTİNCİLİK",        "GÜLER O'NEIL DIŞ TİCARET",
                           "ıhlamur kafe",           "İSTANBUL ŞARKÜTERİ",
                           "KARADENİZ FINDIK KOOP.", "ÖZTÜRK GIDA SAN. VE TİC. LTD. ŞTİ.",
                           "ŞİMŞEK ELEKTRİK",        "YILMAZ MARKETÇİLİK A.Ş."};
        QTest::newRow("select @@spid") << "select @@spid" << QStringList{"51"};
        QTest::newRow("numbers in strings convert")
            << "SELECT SIPFISEVRAKNO1 FROM websis_siparis WHERE SIPARIS_DRM IN ('3', ' 9 ') AND "
               "KAYIT_TARIHI > '20241201' ORDER BY 1"
            << QStringList{"SIP000004", "SIP000009", "SIP000012"};
        QTest::newRow("order by an alias in a derived table")
            << "SELECT TOP 1 N FROM (SELECT STKKOD AS N FROM STKKART) AS T ORDER BY N DESC"
            << QStringList{"1036"};
        QTest::newRow("DISTINCT ordered by a selected column")
            << "SELECT DISTINCT K.STKBIRIM FROM STKKART K WHERE K.STKBIRIM LIKE 'K%' ORDER BY STKBIRIM"
            << QStringList{"KAVANOZ", "KG", "KUTU"};
        QTest::newRow("set statements first")
            << "SET NOCOUNT OFF; SET TEXTSIZE 2147483647 SELECT DB_NAME()" << QStringList{"ETA_TEST"};
    }

    void tsqlQueries() {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QSqlQuery q = query();
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        QCOMPARE(firstColumn(q), expected);
    }

    void caseInsensitiveTurkish_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("lower pattern") << "STKCINSI LIKE '%çikolata%'" << QStringList{"1001", "1002"};
        QTest::newRow("upper pattern") << "STKCINSI LIKE N'%ÇİKOLATA%'" << QStringList{"1001", "1002"};
        QTest::newRow("mixed-case data") << "STKCINSI LIKE 'şeftali%'" << QStringList{"1004"};
        QTest::newRow("I matches ı") << "STKCINSI LIKE '%ISLAK%'" << QStringList{"1023"};
        QTest::newRow("i does not match ı") << "STKCINSI LIKE '%islak%'" << QStringList{};
        QTest::newRow("quote in pattern") << "STKCINSI LIKE 'o''NEIL%'" << QStringList{"1002", "1028"};
        QTest::newRow("Turkish lower i is not I") << "STKCINSI LIKE '%neil%'" << QStringList{};
        QTest::newRow("Turkish lower ı is I") << "STKCINSI LIKE '%neıl%'" << QStringList{"1002", "1028"};
        QTest::newRow("set") << "STKCINSI LIKE '[ÇŞ]%'"
                             << QStringList{"1001", "1004", "1018", "1019", "1029", "1036"};
        QTest::newRow("underscore") << "STKCINSI LIKE 'K_Ş%'" << QStringList{"1009"};
        QTest::newRow("equality balı") << "STKCINSI = 'süzme çam balı 850 g'" << QStringList{"1003"};
        QTest::newRow("equality bali") << "STKCINSI = 'süzme çam bali 850 g'" << QStringList{};
        QTest::newRow("trailing spaces") << "STKDISMENSEI = ' DE'" << QStringList{"1003", "1018"};
        QTest::newRow("unit") << "STKBIRIM = 'şişe'" << QStringList{"1011", "1015"};
    }

    void caseInsensitiveTurkish() {
        QFETCH(QString, where);
        QFETCH(QStringList, codes);
        QSqlQuery q = query();
        QVERIFY2(q.exec("SELECT STKKOD FROM STKKART WHERE " + where + " ORDER BY STKKOD"),
                 qPrintable(q.lastError().text()));
        QCOMPARE(firstColumn(q), codes);
    }

    void errors_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown table") << "SELECT * FROM STKKARTX"
                                       << "208"
                                       << "Invalid object name 'STKKARTX'.";
        QTest::newRow("unknown column") << "SELECT STKKODX FROM STKKART"
                                        << "207"
                                        << "Invalid column name 'STKKODX'.";
        QTest::newRow("unknown qualified column") << "SELECT K.NOPE FROM STKKART K"
                                                  << "207"
                                                  << "Invalid column name 'NOPE'.";
        QTest::newRow("syntax") << "SELEC STKKOD FROM STKKART"
                                << "102"
                                << "Incorrect syntax near 'SELEC'.";
        QTest::newRow("unfinished") << "SELECT STKKOD FROM STKKART WHERE"
                                    << "102"
                                    << "Incorrect syntax near";
        QTest::newRow("unclosed quote") << "SELECT 'abc"
                                        << "105"
                                        << "Unclosed quotation mark";
        QTest::newRow("unknown procedure") << "EXEC sp_nope 1"
                                           << "2812"
                                           << "Could not find stored procedure 'sp_nope'.";
        QTest::newRow("other database") << "USE master"
                                        << "911"
                                        << "Database 'master' does not exist.";
        // What SQLite would run but SQL Server refuses.
        QTest::newRow("derived table without a name") << "SELECT * FROM (SELECT 1 AS A)"
                                                      << "102"
                                                      << "Incorrect syntax near ')'.";
        QTest::newRow("derived table followed by WHERE")
            << "SELECT * FROM (SELECT STKKOD FROM STKKART) WHERE STKKOD = '1001'"
            << "156"
            << "Incorrect syntax near the keyword 'WHERE'.";
        QTest::newRow("derived column without a name") << "SELECT * FROM (SELECT COUNT(*) FROM STKKART) X"
                                                       << "8155"
                                                       << "No column name was specified for column 1 of 'X'.";
        QTest::newRow("ROW_NUMBER without ORDER BY")
            << "SELECT ROW_NUMBER() OVER (PARTITION BY STKBIRIM) AS RN FROM STKKART"
            << "4112"
            << "The function 'ROW_NUMBER' must have an OVER clause with ORDER BY.";
        QTest::newRow("ROW_NUMBER without OVER") << "SELECT ROW_NUMBER() AS RN FROM STKKART"
                                                 << "10753"
                                                 << "The function 'ROW_NUMBER' must have an OVER clause.";
        QTest::newRow("ROW_NUMBER in WHERE")
            << "SELECT STKKOD FROM STKKART WHERE ROW_NUMBER() OVER (ORDER BY STKKOD) = 1"
            << "4108"
            << "Windowed functions can only appear in the SELECT or ORDER BY clauses.";
        QTest::newRow("LIMIT") << "SELECT STKKOD FROM STKKART ORDER BY STKKOD LIMIT 5"
                               << "102"
                               << "Incorrect syntax near 'LIMIT'.";
        QTest::newRow("ORDER BY in a derived table")
            << "SELECT X.STKKOD FROM (SELECT STKKOD FROM STKKART ORDER BY STKKOD) X"
            << "1033"
            << "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and "
               "common table expressions, unless TOP, OFFSET or FOR XML is also specified.";
        QTest::newRow("ORDER BY in a subquery")
            << "SELECT STKKOD FROM STKKART WHERE STKKOD IN (SELECT STKBARSTKKOD FROM STKBARKOD ORDER BY 1)"
            << "1033"
            << "The ORDER BY clause is invalid";
        QTest::newRow("TOP with a fraction") << "SELECT TOP (1.5) STKKOD FROM STKKART"
                                             << "1060"
                                             << "The number of rows provided for a TOP or FETCH clauses row "
                                                "count parameter must be an integer.";
        QTest::newRow("negative TOP") << "SELECT TOP (-1) STKKOD FROM STKKART"
                                      << "127"
                                      << "A TOP N value may not be negative.";
        QTest::newRow("TOP variable without parentheses") << "SELECT TOP @n STKKOD FROM STKKART"
                                                          << "102"
                                                          << "Incorrect syntax near '@n'.";
        QTest::newRow("ambiguous column") << "SELECT STKKOD FROM STKKART A, STKKART B"
                                          << "209"
                                          << "Ambiguous column name 'STKKOD'.";
        QTest::newRow("double quotes name a column") << "SELECT STKKOD FROM STKKART WHERE STKKOD = \"1001\""
                                                     << "207"
                                                     << "Invalid column name '1001'.";
        QTest::newRow("DISTINCT ordered by another column")
            << "SELECT DISTINCT STKBIRIM FROM STKKART ORDER BY STKKOD"
            << "145"
            << "ORDER BY items must appear in the select list if SELECT DISTINCT is specified.";
        QTest::newRow("ORDER BY position out of range")
            << "SELECT STKKOD FROM STKKART ORDER BY 2"
            << "108"
            << "The ORDER BY position number 2 is out of range of the number of items in the select list.";
        QTest::newRow("empty IN list") << "SELECT STKKOD FROM STKKART WHERE STKKOD IN ()"
                                       << "102"
                                       << "Incorrect syntax near ')'.";
        QTest::newRow("backquoted name") << "SELECT `STKKOD` FROM STKKART"
                                         << "102"
                                         << "Incorrect syntax near '`'.";
        // The INSERT before the error must not run: the count below stays 10.
        QTest::newRow("a syntax error stops the whole batch")
            << "INSERT INTO CARKART VALUES ('C0100', 'YENİ'); SELECT * FROM (SELECT 1 AS A)"
            << "102"
            << "Incorrect syntax near ')'.";
    }

    void errors() {
        QFETCH(QString, sql);
        QFETCH(QString, number);
        QFETCH(QString, message);
        QSqlQuery q = query();
        QVERIFY(!q.exec(sql));
        QCOMPARE(q.lastError().nativeErrorCode(), number);
        QVERIFY2(q.lastError().text().contains(message), qPrintable(q.lastError().text()));
        // The connection stays usable.
        QVERIFY(q.exec("SELECT COUNT(*) FROM CARKART"));
        QCOMPARE(firstColumn(q), QStringList{"10"});
    }

    void conversionErrors_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        const QString orders = QStringLiteral("SELECT SIPFISEVRAKNO1 FROM websis_siparis WHERE ");
        QTest::newRow("int column and a word") << orders + "SIPARIS_DRM = 'abc'" << QVariantList() << "245"
                                               << "Conversion failed when converting the varchar value 'abc' "
                                                  "to data type int.";
        QTest::newRow("N'' literal in an IN list")
            << orders + "SIPARIS_DRM IN (1, N'iki')" << QVariantList() << "245"
            << "Conversion failed when converting the nvarchar value 'iki' to data type int.";
        QTest::newRow("text parameter in an IN list")
            << orders + "SIPARIS_DRM IN (?, ?)" << QVariantList{1, QStringLiteral("A")} << "245"
            << "Conversion failed when converting the varchar value 'A' to data type int.";
        QTest::newRow("too large for int")
            << orders + "SIPARIS_DRM = '3000000000'" << QVariantList() << "248"
            << "The conversion of the varchar value '3000000000' overflowed an "
               "int column.";
        QTest::newRow("float column")
            << orders + "GENEL_TOP BETWEEN '100' AND 'çok'" << QVariantList() << "8114"
            << "Error converting data type varchar to float.";
        QTest::newRow("date column") << orders + "KAYIT_TARIHI >= '31.12.2024'" << QVariantList() << "241"
                                     << "Conversion failed when converting date and/or time from character "
                                        "string.";
    }

    // SQL Server fails these while running: the result's columns come first, then the error.
    void conversionErrors() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, number);
        QFETCH(QString, message);
        QSqlQuery q = query();
        QVERIFY(q.prepare(sql));
        for (const QVariant& p : params)
            q.addBindValue(p);
        const bool executed = q.exec();
        QVERIFY(!executed || !q.next());
        QCOMPARE(q.lastError().nativeErrorCode(), number);
        QVERIFY2(q.lastError().text().contains(message), qPrintable(q.lastError().text()));
        QVERIFY(q.exec("SELECT COUNT(*) FROM CARKART"));
        QCOMPARE(firstColumn(q), QStringList{"10"});
    }

    void loginFailures_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "eta"
                                        << "gizli*123"
                                        << "ETA_TEST"
                                        << "Login failed for user 'eta'.";
        QTest::newRow("unknown user") << "sa"
                                      << "Gizli*123"
                                      << "ETA_TEST"
                                      << "Login failed for user 'sa'.";
        QTest::newRow("unknown database") << "eta"
                                          << "Gizli*123"
                                          << "ETA_2024"
                                          << "Cannot open database \"ETA_2024\"";
    }

    void loginFailures() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, message);
        {
            QSqlDatabase bad =
                openOdbc(QStringLiteral("bad"), connectionString(port, user, password, database));
            QVERIFY(!bad.isOpen());
            QVERIFY2(bad.lastError().text().contains(message), qPrintable(bad.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bad"));
    }

    void unreachableServer() {
        // One port with nothing behind it, one that accepts TCP but never answers.
        const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        QVERIFY(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
        QVERIFY(::listen(silent, 4) == 0);
        QVERIFY(::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len) == 0);
        const quint16 silentPort = ntohs(a.sin_port);

        const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
        a.sin_port = 0;
        QVERIFY(::bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
        QVERIFY(::getsockname(closed, reinterpret_cast<sockaddr*>(&a), &len) == 0);
        const quint16 closedPort = ntohs(a.sin_port);
        ::close(closed);

        for (const quint16 p : {closedPort, silentPort}) {
            QElapsedTimer timer;
            timer.start();
            {
                QSqlDatabase none = openOdbc(QStringLiteral("none"), connectionString(p));
                QVERIFY(!none.isOpen());
                QVERIFY(!none.lastError().text().isEmpty());
            }
            QSqlDatabase::removeDatabase(QStringLiteral("none"));
            // A hang guard, not a speed check: the login timeout is 5 s.
            QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        }
        ::close(silent);
    }

    void catalogCalls() {
        const QStringList tables = db.tables();
        for (const char* t : {"STKKART", "STKBARKOD", "STKFIYAT", "CARKART", "ADRESLER", "websis_siparis"})
            QVERIFY2(tables.contains(QLatin1String(t)), t);
        const QSqlRecord rec = db.record(QStringLiteral("STKKART"));
        QCOMPARE(rec.count(), 5);
        QCOMPARE(rec.fieldName(0), QStringLiteral("STKKOD"));
        QCOMPARE(rec.field(0).length(), 40);
        QCOMPARE(rec.field(0).requiredStatus(), QSqlField::Required);
        QCOMPARE(rec.fieldName(4), QStringLiteral("STKDISMENSEI"));
    }

    void sampleData() {
        QSqlQuery q = query();
        QVERIFY(q.exec("SELECT STKBARKOD, COUNT(*) FROM STKBARKOD GROUP BY STKBARKOD"));
        int barcodes = 0;
        QStringList shared;
        while (q.next()) {
            ++barcodes;
            QVERIFY2(validEan13(q.value(0).toString()), qPrintable(q.value(0).toString()));
            if (q.value(1).toInt() > 1) shared << q.value(0).toString();
        }
        QVERIFY(barcodes > 50);
        QCOMPARE(shared.size(), 1);

        const QList<QPair<const char*, int>> counts = {
            {"SELECT COUNT(*) FROM STKKART WHERE STKKOD NOT IN (SELECT STKBARSTKKOD FROM STKBARKOD)", 6},
            {"SELECT COUNT(*) FROM STKKART WHERE STKKOD NOT IN (SELECT STKFIYSTKKOD FROM STKFIYAT)", 4},
            {"SELECT COUNT(DISTINCT STKBARITEMNO) FROM STKBARKOD WHERE STKBARITEMNO <= 3", 3},
            {"SELECT COUNT(DISTINCT STKFIYNO) FROM STKFIYAT", 2},
            {"SELECT COUNT(*) FROM STKKART WHERE STKCINSI LIKE '%''%'", 7},
            {"SELECT COUNT(*) FROM ADRESLER WHERE ADRMODUL <> 2", 0},
            {"SELECT COUNT(*) FROM (SELECT ADRKOD1 FROM ADRESLER GROUP BY ADRKOD1, ADRITEMNO HAVING COUNT(*) "
             "> 1) X",
             2},
            {"SELECT COUNT(*) FROM CARKART WHERE CARKOD NOT IN (SELECT ADRKOD1 FROM ADRESLER)", 2},
            {"SELECT COUNT(DISTINCT SIPARIS_DRM) FROM websis_siparis", 5},
        };
        for (const auto& [sql, expected] : counts) {
            QVERIFY2(q.exec(sql), sql);
            QVERIFY(q.next());
            QVERIFY2(q.value(0).toInt() == expected, sql);
        }
    }

    void severalConnections() {
        const int before = server->connectionCount();
        {
            std::vector<QSqlDatabase> dbs;
            for (int i = 0; i < 3; ++i) {
                dbs.push_back(openOdbc(QStringLiteral("extra%1").arg(i), connectionString(port)));
                QVERIFY2(dbs.back().isOpen(), qPrintable(dbs.back().lastError().text()));
            }
            // Interleave open results across connections.
            std::vector<QSqlQuery> qs;
            for (QSqlDatabase& d : dbs) {
                qs.emplace_back(d);
                qs.back().setForwardOnly(true);
                QVERIFY(qs.back().exec("SELECT CARKOD FROM CARKART ORDER BY CARKOD"));
            }
            for (int row = 1; row <= 10; ++row)
                for (QSqlQuery& q : qs) {
                    QVERIFY(q.next());
                    QCOMPARE(q.value(0).toString(), QStringLiteral("C%1").arg(row, 4, 10, QLatin1Char('0')));
                }
        }
        for (int i = 0; i < 3; ++i)
            QSqlDatabase::removeDatabase(QStringLiteral("extra%1").arg(i));
        QCOMPARE(server->connectionCount(), before + 3);
    }

    void packetsSplitBothWays() {
        RawClient c;
        QVERIFY(c.login(port, 512));
        // A 6 kB request in 512-byte packets, and a reply that needs many of them.
        const QString text = QString(3000, QChar(0x11F)); // ğ
        c.send(0x01, RawClient::batch(QStringLiteral("SELECT N'%1' AS T").arg(text)), 512);
        const RawClient::Reply r = c.read();
        QVERIFY(r.complete);
        QVERIFY(r.packetSizes.size() > 10);
        for (int size : r.packetSizes)
            QVERIFY2(size <= 512, qPrintable(QString::number(size)));
        QVERIFY(r.payload.contains(ucs2(text)));
        const Done d = lastDone(r.payload);
        QCOMPARE(d.token, quint8(0xFD));
        QCOMPARE(d.status, quint16(0x10)); // count, final
        QCOMPARE(d.rows, quint64(1));
    }

    void attentionCancels() {
        RawClient c;
        QVERIFY(c.login(port, 4096));
        // Far more rows than socket buffers hold.
        c.send(
            0x01,
            RawClient::batch(
                "SELECT A.STKBARKOD, B.STKBARKOD, C.STKFIYTUTAR FROM STKBARKOD A, STKBARKOD B, STKFIYAT C"),
            4096);
        const RawClient::Reply first = c.read(1);
        QVERIFY(!first.complete);
        c.send(0x06, QByteArray(), 4096);
        const RawClient::Reply rest = c.read();
        QVERIFY(rest.complete);
        QVERIFY(lastDone(rest.payload).status & 0x20); // the acknowledgement
        QVERIFY(first.payload.size() + rest.payload.size() < 62 * 62 * 97 * 40);

        // An ATTENTION with nothing running is acknowledged too, and the session goes on.
        c.send(0x06, QByteArray(), 4096);
        const RawClient::Reply idle = c.read();
        QVERIFY(idle.complete);
        QCOMPARE(lastDone(idle.payload).status, quint16(0x20));
        c.send(0x01, RawClient::batch("SELECT COUNT(*) FROM CARKART"), 4096);
        const RawClient::Reply after = c.read();
        QCOMPARE(lastDone(after.payload).rows, quint64(1));
    }

    void resetConnection() {
        RawClient c;
        QVERIFY(c.login(port, 4096));
        c.send(0x01, RawClient::batch("SET NOCOUNT ON"), 4096);
        QVERIFY(c.read().complete);
        c.send(0x01, RawClient::batch("SELECT 1"), 4096);
        QCOMPARE(lastDone(c.read().payload).status & 0x10, 0); // no count under NOCOUNT
        // The reset flag restores the defaults and is acknowledged first.
        c.send(0x01, RawClient::batch("SELECT 1"), 4096, 0x08);
        const RawClient::Reply r = c.read();
        QVERIFY(r.payload.startsWith(QByteArray::fromHex("e30300120000")));
        QCOMPARE(lastDone(r.payload).status, quint16(0x10));
    }

    void prepareExecuteUnprepare() {
        // The sp_prepare / sp_execute path, which FreeTDS does not take for QODBC.
        RawClient c;
        QVERIFY(c.login(port, 4096));
        const QByteArray prepareId = QByteArray::fromHex("ffff0b00");
        const QByteArray executeId = QByteArray::fromHex("ffff0c00");
        const QByteArray unprepareId = QByteArray::fromHex("ffff0f00");

        c.send(0x03,
               RawClient::rpc(prepareId, RawClient::intParam("@handle", std::nullopt, true) +
                                             RawClient::textParam("@params", "@P1 nvarchar(40)") +
                                             RawClient::textParam(
                                                 "@stmt", "SELECT CARUNVAN FROM CARKART WHERE CARKOD = @P1") +
                                             RawClient::intParam("@options", 1)),
               4096);
        RawClient::Reply r = c.read();
        QVERIFY(r.complete);
        // RETURNVALUE: ordinal 0, "@handle", output, user type, flags, INTN(4), value.
        const QByteArray returnValue = QByteArray::fromHex("ac0000") + RawClient::paramName("@handle");
        const qsizetype at = r.payload.indexOf(returnValue);
        QVERIFY(at >= 0);
        const QByteArray tail = r.payload.mid(at + 3 + 15);
        QCOMPARE(tail.left(9), QByteArray::fromHex("01"
                                                   "00000000"
                                                   "0100"
                                                   "2604"));
        QCOMPARE(quint8(tail[9]), quint8(4));
        const qint32 handle = qFromLittleEndian<qint32>(tail.constData() + 10);

        const QList<QPair<QString, QString>> lookups = {{"C0007", "GÜLER O'NEIL DIŞ TİCARET"},
                                                        {"C0009", "ıhlamur kafe"}};
        for (const auto& [code, title] : lookups) {
            c.send(0x03,
                   RawClient::rpc(executeId,
                                  RawClient::intParam("@handle", handle) + RawClient::textParam("@P1", code)),
                   4096);
            r = c.read();
            QVERIFY(r.payload.contains(windows1254(title))); // a VARCHAR column
            QVERIFY(!r.payload.contains(char(0xAA)));
        }
        // By name too, with the value passed by position.
        QByteArray byName(2, 0);
        qToLittleEndian<quint16>(10, byName.data());
        byName += ucs2("sp_execute");
        c.send(0x03,
               RawClient::rpc(byName, RawClient::intParam("", handle) + RawClient::textParam("", "C0003")),
               4096);
        r = c.read();
        QVERIFY(r.payload.contains(windows1254("ÇAĞLAYAN KIRTASİYE")));

        c.send(0x03, RawClient::rpc(unprepareId, RawClient::intParam("@handle", handle)), 4096);
        QVERIFY(c.read().complete);
        c.send(0x03,
               RawClient::rpc(executeId,
                              RawClient::intParam("@handle", handle) + RawClient::textParam("@P1", "C0007")),
               4096);
        r = c.read();
        QVERIFY(r.payload.contains(
            ucs2(QStringLiteral("Could not find prepared statement with handle %1.").arg(handle))));
    }

    void declaredParameterWithoutValue() {
        RawClient c;
        QVERIFY(c.login(port, 4096));
        const QString sql = QStringLiteral("SELECT CARUNVAN FROM CARKART WHERE CARKOD = @K");
        c.send(0x03,
               RawClient::rpc(QByteArray::fromHex("ffff0a00"),
                              RawClient::textParam("@stmt", sql) +
                                  RawClient::textParam("@params", "@K nvarchar(10)")),
               4096);
        const RawClient::Reply r = c.read();
        QVERIFY(r.payload.contains(
            ucs2(QStringLiteral("The parameterized query '(@K nvarchar(10))%1' expects the "
                                "parameter '@K', which was not supplied.")
                     .arg(sql))));
        QVERIFY(r.payload.contains(QByteArray::fromHex("f21f0000" // 8178
                                                       "0110"))); // state 1, severity 16
    }

    void wrongPasswordClosesConnection() {
        RawClient c;
        QVERIFY(!c.login(port, 4096, QStringLiteral("nope")));
        const RawClient::Reply r = c.read();
        QVERIFY(!r.complete); // the server hung up
    }

    void faultDrop_data() {
        QTest::addColumn<int>("afterRows");
        QTest::newRow("before the column description") << 0;
        QTest::newRow("in the middle of the rows") << 5;
    }

    void faultDrop() {
        QFETCH(int, afterRows);
        server->injectFault({TdsFault::Drop, afterRows, QStringLiteral("from stkkart")});
        OwnConnection c(QStringLiteral("drop"), connectionString(port));
        QSqlQuery q = c.query();
        // Other requests pass untouched until one matches.
        QVERIFY(q.exec("SELECT COUNT(*) FROM CARKART"));
        QCOMPARE(firstColumn(q), QStringList{"10"});
        const bool executed = q.exec("SELECT STKKOD FROM STKKART ORDER BY STKKOD");
        int rows = 0;
        while (executed && q.next())
            ++rows;
        QCOMPARE(executed, afterRows > 0);
        QCOMPARE(rows, afterRows);
        QVERIFY(q.lastError().isValid());
        QVERIFY(!q.exec("SELECT COUNT(*) FROM CARKART")); // the connection is gone
    }

    void faultBusyAnswersAttention_data() {
        QTest::addColumn<TdsEncryption>("offer");
        QTest::newRow("clear") << TdsEncryption::NotSupported;
        QTest::newRow("under TLS") << TdsEncryption::Required;
    }

    void faultBusyAnswersAttention() {
        QFETCH(TdsEncryption, offer);
        TdsServer::Options o;
        o.encryption = offer;
        TdsServer own(o);
        const quint16 ownPort = own.start();
        OwnConnection c(QStringLiteral("busy"),
                        connectionString(ownPort) + QStringLiteral(";Timeout=20;Encryption=request"));
        QSqlQuery q = c.query();
        own.injectFault({TdsFault::Busy, 3, QString()}); // the next request with SQL: the one below
        const int requests = own.requestCount();
        QVERIFY(q.exec("SELECT STKKOD FROM STKKART ORDER BY STKKOD"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(q.next());
        q.finish(); // FreeTDS cancels: ATTENTION, then it waits for DONE_ATTN
        QCOMPARE(own.attentionCount(), 1);
        QCOMPARE(own.requestCount(), requests + 2);
        QVERIFY2(q.exec("SELECT COUNT(*) FROM CARKART"), qPrintable(q.lastError().text()));
        QCOMPARE(firstColumn(q), QStringList{"10"});
    }

    void faultBlackHole() {
        TdsServer own;
        const quint16 ownPort = own.start();
        own.injectFault({TdsFault::BlackHole, 2, QStringLiteral("STKKART")});
        {
            // FreeTDS gives up on a silent server after its query timeout.
            OwnConnection c(QStringLiteral("hole"), connectionString(ownPort) + QStringLiteral(";Timeout=2"));
            QSqlQuery q = c.query();
            const int attentions = own.attentionCount();
            QVERIFY(q.exec("SELECT STKKOD FROM STKKART"));
            QVERIFY(q.next());
            QVERIFY(q.next());
            QVERIFY(!q.next());
            QVERIFY(q.lastError().isValid());
            QCOMPARE(own.attentionCount(), attentions + 1); // the client's cancel arrived, unanswered
        }
        own.stop(); // returns although the session still holds its socket
    }

    void encryption_data() {
        QTest::addColumn<TdsEncryption>("offer");
        QTest::addColumn<QString>("clientWants");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<TdsTls>("tls");
        QTest::newRow("required, client requests")
            << TdsEncryption::Required << "request" << true << TdsTls::Full;
        QTest::newRow("on, client requires") << TdsEncryption::On << "require" << true << TdsTls::Full;
        QTest::newRow("offered, client requests")
            << TdsEncryption::Off << "request" << true << TdsTls::LoginOnly;
        QTest::newRow("none, client requests")
            << TdsEncryption::NotSupported << "request" << true << TdsTls::None;
        QTest::newRow("on, client declines") << TdsEncryption::On << "off" << true << TdsTls::None;
        QTest::newRow("none, client requires")
            << TdsEncryption::NotSupported << "require" << false << TdsTls::None;
        QTest::newRow("required, client declines")
            << TdsEncryption::Required << "off" << false << TdsTls::None;
    }

    // What a listener on the wire sees: the login, the query and its answer, or TLS records only.
    void encryption() {
        QFETCH(TdsEncryption, offer);
        QFETCH(QString, clientWants);
        QFETCH(bool, connects);
        QFETCH(TdsTls, tls);
        TdsServer::Options o;
        o.encryption = offer;
        TdsServer own(o);
        TapProxy tap(own.start());
        const QString sql = QStringLiteral("SELECT CARUNVAN FROM CARKART WHERE CARKOD = 'C0005'");
        const QString answer = QStringLiteral("İSTANBUL ŞARKÜTERİ");
        // LOGIN7 carries the password scrambled (nibbles swapped, xor 0xA5), not encrypted.
        QByteArray password = ucs2(QStringLiteral("Gizli*123"));
        for (char& ch : password)
            ch = char((quint8(ch) << 4 | quint8(ch) >> 4) ^ 0xA5);
        {
            OwnConnection c(QStringLiteral("tls"),
                            connectionString(tap.port) + QStringLiteral(";Encryption=%1").arg(clientWants));
            QCOMPARE(c.db.isOpen(), connects);
            if (!connects) {
                QVERIFY2(c.db.lastError().text().contains(QLatin1String("connection failed")),
                         qPrintable(c.db.lastError().text()));
                QVERIFY(!tap.fromClient().contains(password));
                return;
            }
            QSqlQuery q = c.query();
            QVERIFY(q.exec(sql));
            QCOMPARE(firstColumn(q), QStringList{answer});
        }
        QCOMPARE(own.lastSessionTls(), tls);
        QCOMPARE(tap.fromClient().contains(password), tls == TdsTls::None);
        QCOMPARE(tap.fromClient().contains(ucs2(sql)), tls != TdsTls::Full);
        QCOMPARE(tap.fromServer().contains(windows1254(answer)), tls != TdsTls::Full);
    }

    void largeStockList() {
        TdsServer::Options o;
        o.extraCards = 100000;
        TdsServer big(o);
        const quint16 bigPort = big.start();
        {
            QSqlDatabase bdb = openOdbc(QStringLiteral("big"), connectionString(bigPort));
            QVERIFY2(bdb.isOpen(), qPrintable(bdb.lastError().text()));
            QSqlQuery q(bdb);
            q.setForwardOnly(true);
            QElapsedTimer timer;
            timer.start();
            QVERIFY(q.exec("SELECT K.STKKOD, K.STKCINSI, B.STKBARKOD, F.STKFIYTUTAR FROM STKKART K "
                           "JOIN STKBARKOD B ON B.STKBARSTKKOD = K.STKKOD AND B.STKBARITEMNO = 1 "
                           "LEFT JOIN STKFIYAT F ON F.STKFIYSTKKOD = K.STKKOD AND F.STKFIYNO = 2 AND "
                           "F.STKFIYITEMNO = 1"));
            int rows = 0;
            double generatedPrices = 0;
            QString lastCode;
            while (q.next()) {
                ++rows;
                const QString code = q.value(0).toString();
                if (code.startsWith('T')) {
                    generatedPrices += q.value(3).toDouble();
                    QVERIFY(validEan13(q.value(2).toString()));
                }
                q.value(1).toString();
                lastCode = code;
            }
            qInfo("100,030 joined rows through QODBC in %lld ms", timer.elapsed());
            QCOMPARE(rows, 100030);
            double expected = 0;
            for (int i = 1; i <= 100000; ++i)
                expected += (i % 1000) * 0.25 + 3.0;
            QCOMPARE(generatedPrices, expected);

            // Leaving a result early cancels it; the connection then answers the next query.
            QVERIFY(q.exec("SELECT STKKOD, STKCINSI FROM STKKART"));
            for (int i = 0; i < 10; ++i)
                QVERIFY(q.next());
            q.finish();
            QVERIFY(q.exec("SELECT COUNT(*) FROM STKKART"));
            QCOMPARE(firstColumn(q), QStringList{"100036"});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("big"));
    }
};

QTEST_GUILESS_MAIN(TestTds)
#include "test_tds.moc"
