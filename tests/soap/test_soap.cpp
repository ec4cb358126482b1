// The document-service client: envelopes checked offline, then every operation against
// tests/soap/server.js (node + the npm soap package), which rejects any request whose
// envelope, namespace, parameter order or SOAP 1.2 action is not exactly right.
#include "common/AppError.h"
#include "docmodule/ExVantoWebService.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Not the default namespace, so the setting is shown to reach the wire.
const QString kNs = QStringLiteral("http://belge.vanto.local/ExVanto/");
// The SOAP 1.2 envelope namespace; a response in the SOAP 1.1 namespace is refused, as the "soap
// 1.1 envelope" row checks.
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
// Has a Turkish letter, a '*' and a space so each encoding step sees them; several tests check
// that this text never shows in an error message.
const QString kPassword = QStringLiteral("Gizli*Şifre 1");

// Runs f and returns the message of the AppError it throws, or a null QString if it returns
// normally, so a call that should fail but succeeds shows up as an empty message; other exception
// types pass through.
template <class F> QString errorOf(F&& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return QString();
}

// Wraps the body text in an XML declaration and a SOAP 1.2 Envelope and Body with the "s" prefix,
// and returns UTF-8 bytes the way a server reply would arrive.
QByteArray envelope(const QString& body) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"") + kSoap12 +
            QStringLiteral("\"><s:Body>") + body + QStringLiteral("</s:Body></s:Envelope>"))
        .toUtf8();
}

// Builds an operation's response element with kNs as the default namespace, e.g. ("checkLogin",
// "<checkLoginResult>1</checkLoginResult>") gives <checkLoginResponse
// xmlns="…">…</checkLoginResponse>.
QString response(const QString& op, const QString& inner) {
    return QStringLiteral("<%1Response xmlns=\"%2\">%3</%1Response>").arg(op, kNs, inner);
}

// Pairs an element name on the wire with a pointer to the matching optional text member, so the
// table below can be read in one loop.
struct TextMember {
    const char* name;
    SoapOptional<QString> barcodeMargin::*member;
};
// Nine optional text members with their wire names; numbers and booleans are compared one by one
// in the tests instead.
const TextMember kMarginTexts[] = {
    {"_BarText_FontName", &barcodeMargin::BarText_FontName},
    {"_ExtraText", &barcodeMargin::ExtraText},
    {"_ExtraText_FontName", &barcodeMargin::ExtraText_FontName},
    {"prmt_sistemtarihi", &barcodeMargin::prmt_sistemtarihi},
    {"prmt_sistemsaati", &barcodeMargin::prmt_sistemsaati},
    {"prmt_evraktarihi", &barcodeMargin::prmt_evraktarihi},
    {"prmt_evraksaati", &barcodeMargin::prmt_evraksaati},
    {"prmt_evraknumarasi", &barcodeMargin::prmt_evraknumarasi},
    {"prmt_evrakbirimno", &barcodeMargin::prmt_evrakbirimno},
};

// Specified members by wire name, for comparing against a table row.
QVariantMap specifiedTexts(const barcodeMargin& m) {
    QVariantMap map;
    for (const TextMember& t : kMarginTexts)
        if ((m.*t.member).specified) map.insert(QLatin1String(t.name), (m.*t.member).value);
    return map;
}

// Answers every HTTP request the same canned way, for failures a real server will not produce.
class CannedHttpServer : public QTcpServer {
public:
    // Silent never replies; Html503 sends an HTML error page; ContentLengthTooBig announces one
    // byte over the client's limit; StreamTooBig streams that many bytes without a length;
    // CutShort promises 1000 bytes and sends six; Redirect answers with a 301.
    enum Mode { Silent, Html503, ContentLengthTooBig, StreamTooBig, CutShort, Redirect };
    explicit CannedHttpServer(Mode mode) : m_mode(mode) {
        // Listens on the loopback address at a port the system picks; tests read it back with
        // serverPort().
        listen(QHostAddress::LocalHost);
        // Every pending connection gets its handlers, and each socket deletes itself once the peer
        // disconnects.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { onData(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    // Collects bytes per socket until the whole request has arrived: first the blank line ending
    // the headers, then, if a Content-Length is given, the body. With the headers ending at 120
    // and a length of 300, it waits for 424 bytes (120 + 4 + 300).
    void onData(QTcpSocket* s) {
        QByteArray& request = m_requests[s];
        request += s->readAll();
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QRegularExpression lengthRx(QStringLiteral("content-length:\\s*(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
        const auto length = lengthRx.match(QString::fromLatin1(request.left(headerEnd)));
        // A request without Content-Length is answered as soon as its headers are complete.
        if (length.hasMatch() && request.size() < headerEnd + 4 + length.captured(1).toLongLong()) return;
        switch (m_mode) {
        case Silent:
            // Returns before disconnectFromHost, so the connection stays open and silent until the
            // client's own timeout runs out.
            return;
        case Html503:
            s->write(
                "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\nContent-Length: 21\r\n\r\n"
                "<html>bakimda</html>\n");
            break;
        case ContentLengthTooBig:
            s->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: ") +
                     QByteArray::number(ExVantoWebServiceClient::kMaxResponseBytes + 1) +
                     QByteArray("\r\n\r\n<"));
            break;
        case StreamTooBig:
            // No Content-Length and "Connection: close", so the body ends only when the socket
            // closes and the client must count bytes as they arrive.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nConnection: close\r\n\r\n");
            s->write(QByteArray(ExVantoWebServiceClient::kMaxResponseBytes + 1, ' '));
            break;
        case CutShort:
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: "
                     "1000\r\n\r\n<s:Env");
            // Flushes the partial body before disconnecting so the client receives it and then
            // sees the connection end.
            s->flush();
            break;
        case Redirect:
            // The Location is a relative path; transportFailures expects the client to report it
            // as a full URL on the same host and port.
            s->write("HTTP/1.1 301 Moved Permanently\r\nLocation: /yeni/ExVanto.asmx\r\nContent-Length: "
                     "0\r\n\r\n");
            break;
        }
        // Every mode except Silent closes the connection after writing; disconnectFromHost waits
        // until pending data has been written.
        s->disconnectFromHost();
    }

    Mode m_mode;
    QHash<QTcpSocket*, QByteArray> m_requests;
};

} // namespace

// Registers ExWebReturnType with the meta-type system so it can be a column type in
// documentReturnTypes_data.
Q_DECLARE_METATYPE(ExWebReturnType)

#define REQUIRE_SERVER()                                                                                     \
    do {                                                                                                     \
        if (!m_skipReason.isEmpty()) QSKIP(qPrintable(m_skipReason));                                        \
    } while (false)

class TestSoap : public QObject {
    Q_OBJECT

    QProcess m_server;
    // Port announced by the node server; stays 0 until initTestCase reads its "LISTENING" line.
    int m_port = 0;
    // Set when node or the soap package is missing; REQUIRE_SERVER then skips every server test
    // with this text instead of failing it.
    QString m_skipReason;

    // Builds a new client for the node server's endpoint with kNs as its namespace, so tests that
    // change a client's endpoint or namespace affect only their own copy.
    ExVantoWebServiceClient client() const {
        return ExVantoWebServiceClient(
            QUrl(QStringLiteral("http://127.0.0.1:%1/ExVantoWebService.asmx").arg(m_port)), kNs);
    }

private Q_SLOTS:
    void initTestCase() {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty()) {
            m_skipReason = QStringLiteral("node is not on PATH");
            return;
        }
        // SOAP_NODE_MODULES and SOAP_SERVER_JS are path macros supplied by the build.
        if (!QFileInfo::exists(QStringLiteral(SOAP_NODE_MODULES "/soap/package.json"))) {
            m_skipReason =
                QStringLiteral("the soap npm package is not installed (npm missing?): " SOAP_NODE_MODULES);
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // NODE_PATH lets server.js load the soap package from that directory.
        env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(SOAP_NODE_MODULES));
        m_server.setProcessEnvironment(env);
        // Port "0" lets the server choose a free port, which it reports on its standard output;
        // kNs is the namespace it will accept.
        m_server.start(node, {QStringLiteral(SOAP_SERVER_JS), QStringLiteral("0"), kNs});
        QVERIFY2(m_server.waitForStarted(10000), qPrintable(m_server.errorString()));
        QDeadlineTimer deadline(30000);
        // Reads output lines until one starts with "LISTENING ", the process exits, or 30 seconds
        // pass; mid(10) skips that 10-character prefix, so "LISTENING 41234" gives port 41234.
        while (m_port == 0 && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
            // Blocks only when no full line is buffered; continue goes back to the loop test, so a
            // timeout or an exited process ends the loop.
            if (!m_server.canReadLine() && !m_server.waitForReadyRead(int(deadline.remainingTime())))
                continue;
            while (m_server.canReadLine()) {
                const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
                if (line.startsWith(QLatin1String("LISTENING "))) m_port = line.mid(10).toInt();
            }
        }
        // On failure the server's standard error becomes the message.
        QVERIFY2(m_port > 0, m_server.readAllStandardError().constData());
    }

    void cleanupTestCase() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    // ---- without a server ----

    void requestEnvelope() {
        // A Turkish name, a password full of markup and line-break characters flagged true, and an
        // empty value; the envelope is then parsed back to check that each one survived.
        const QByteArray xml = ExVantoSoapXml::requestEnvelope(
            kNs, QStringLiteral("checkLogin"),
            {{QStringLiteral("_username"), QStringLiteral("ayşe")},
             {QStringLiteral("_userpassword"), QStringLiteral("a<&>\"\r\nb "), true},
             {QStringLiteral("obj1x"), QString()}});
        QVERIFY(xml.startsWith("<?xml"));
        // The literal is split so the hex escape ends before the letter 'e'.
        QVERIFY(xml.contains("ay\xC5\x9F"
                             "e")); // UTF-8

        // Every element with its namespace and depth, in document order.
        QStringList seen;
        QXmlStreamReader r(xml);
        // depth counts open elements, and each recorded name is indented by one space per level.
        int depth = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                const QString name =
                    QString(depth, u' ') + r.name().toString() + u'@' + r.namespaceUri().toString();
                ++depth;
                // Parameter elements sit at depth 4 (Envelope, Body, operation, parameter);
                // readElementText reads past their end tag, so depth is lowered at once instead of
                // at an end element.
                seen << (depth == 4 ? name + u'=' + r.readElementText() : name);
                if (depth == 4) --depth;
            } else if (r.isEndElement()) {
                --depth;
            }
        }
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        // The indentation shows nesting, each parameter carries kNs, the empty obj1x ends in "=",
        // and the password must come back with its "\r\n", so a parser reading the envelope has to
        // keep the carriage return.
        const QStringList expected = {
            QStringLiteral("Envelope@") + kSoap12,
            QStringLiteral(" Body@") + kSoap12,
            QStringLiteral("  checkLogin@") + kNs,
            QStringLiteral("   _username@") + kNs + QStringLiteral("=ayşe"),
            QStringLiteral("   _userpassword@") + kNs + QStringLiteral("=a<&>\"\r\nb "),
            QStringLiteral("   obj1x@") + kNs + u'=',
        };
        QCOMPARE(seen, expected);
        // The action is the namespace with the operation name appended and no separator, so a
        // namespace ending in '/' gives ".../checkLogin".
        QCOMPARE(ExVantoSoapXml::soapAction(kNs, QStringLiteral("checkLogin")),
                 kNs + QStringLiteral("checkLogin"));
    }

    void characterXmlCannotCarry() {
        // GS1 separators cannot travel in XML 1.0; the message names the parameter, never the value.
        const QString message = errorOf([] {
            // "\x1D" is split from "ra" so the hex escape does not run into the following letters.
            ExVantoSoapXml::requestEnvelope(kNs, QStringLiteral("checkLogin"),
                                            {{QStringLiteral("_userpassword"),
                                              QStringLiteral("sır\x1D"
                                                             "ra"),
                                              true}});
        });
        // The message gives the operation, the parameter name and the code point U+001D, and not
        // the password text.
        QCOMPARE(message,
                 QStringLiteral("\r\nBelge servisi hatası: checkLogin\r\n_userpassword değerinde XML ile "
                                "gönderilemeyen bir karakter var (U+001D)."));
    }

    void dateTimeText_data() {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        const QDate d(2024, 5, 6);
        const QTime t(7, 8, 9, 123);
        // A UTC value is written with milliseconds and a "Z" suffix.
        QTest::newRow("utc") << QDateTime(d, t, QTimeZone::utc()) << "2024-05-06T07:08:09.123Z";
        QTest::newRow("istanbul offset")
            << QDateTime(d, t, QTimeZone(3 * 3600)) << "2024-05-06T07:08:09.123+03:00";
        // An offset of -(4 × 3600 + 1800) = -16200 seconds is written as "-04:30".
        QTest::newRow("west of utc") << QDateTime(d, t, QTimeZone(-(4 * 3600 + 1800)))
                                     << "2024-05-06T07:08:09.123-04:30";
        // An invalid QDateTime becomes "0001-01-01T00:00:00", with no fraction and no offset.
        QTest::newRow("invalid is the server's empty date") << QDateTime() << "0001-01-01T00:00:00";
    }
    void dateTimeText() {
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        QCOMPARE(ExVantoSoapXml::dateTimeText(value), expected);
    }

    void localDateTimeKeepsItsOffset() {
        // Local time goes with its offset, so the server reads the same instant whatever its zone.
        const QDateTime local(QDate(2024, 1, 15), QTime(10, 30), Qt::LocalTime);
        const QString text = ExVantoSoapXml::dateTimeText(local);
        QVERIFY2(QRegularExpression(QStringLiteral("(Z|[+-]\\d\\d:\\d\\d)$")).match(text).hasMatch(),
                 qPrintable(text));
        // Parsing the text back and comparing both in UTC checks that they are the same instant,
        // whatever zone the test machine is in.
        QCOMPARE(QDateTime::fromString(text, Qt::ISODateWithMs).toUTC(), local.toUTC());
    }

    void parseIntResult_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("expected");
        // Own prefixes ("e", "r"), a Header block marked mustUnderstand that the parser must step
        // over, and a result " 1 " with spaces that still reads as 1.
        QTest::newRow("own prefixes, header skipped")
            << QStringLiteral(
                   "<e:Envelope xmlns:e=\"%1\"><e:Header><h:Sec xmlns:h=\"urn:h\" e:mustUnderstand=\"true\">"
                   "<h:T>x</h:T></h:Sec></e:Header><e:Body><r:checkLoginResponse xmlns:r=\"%2\">"
                   "<r:checkLoginResult> 1 "
                   "</r:checkLoginResult></r:checkLoginResponse></e:Body></e:Envelope>")
                   .arg(kSoap12, kNs)
                   .toUtf8()
            << 1;
        QTest::newRow("default namespace, negative")
            << envelope(response(QStringLiteral("checkLogin"),
                                 QStringLiteral("<checkLoginResult>-7</checkLoginResult>")))
            << -7;
    }
    void parseIntResult() {
        QFETCH(QByteArray, xml);
        QFETCH(int, expected);
        QCOMPARE(ExVantoSoapXml::parseIntResponse(xml, kNs, QStringLiteral("checkLogin")), expected);
    }

    // Each row gives an operation, a response, and a piece of text the error must contain;
    // parseFailures also checks the heading every message starts with.
    void parseFailures_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");
        const QString login = QStringLiteral("checkLogin");
        const QString margin = QStringLiteral("getBarcodeSettings");
        const QString ret = QStringLiteral("sistemDisiEvrakKayit");
        const QString list = QStringLiteral("generateBarcode");
        const QString ok = response(login, QStringLiteral("<checkLoginResult>1</checkLoginResult>"));
        // The Reason has an English and a "tr-TR" text; the Turkish one must be chosen.
        QTest::newRow("fault: turkish reason preferred")
            << login
            << envelope(QStringLiteral(
                   "<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code><s:Reason>"
                   "<s:Text xml:lang=\"en\">Locked</s:Text><s:Text xml:lang=\"tr-TR\">Kullanıcı "
                   "kilitli</s:Text></s:Reason></s:Fault>"))
            << "\r\nBelge servisi hatası: checkLogin\r\nKullanıcı kilitli";
        // Without a Reason, the message falls back to the Code value in parentheses.
        QTest::newRow("fault without reason gives its code")
            << login
            << envelope(QStringLiteral("<s:Fault><s:Code><s:Value>s:Sender</s:Value></s:Code></s:Fault>"))
            << "Sunucu hata bildirdi (s:Sender).";
        // QString(ok) makes a copy, so ok stays unchanged for the rows below.
        QTest::newRow("other service namespace")
            << login << envelope(QString(ok).replace(kNs, QStringLiteral("http://tempuri.org/")))
            << "beklenmeyen öğe: checkLoginResponse (http://tempuri.org/)";
        QTest::newRow("soap 1.1 envelope")
            << login
            << QStringLiteral(
                   "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>%1</s:Body>"
                   "</s:Envelope>")
                   .arg(ok)
                   .toUtf8()
            << "SOAP 1.2 zarfı değil";
        // A misspelled end tag, plain text, empty input and an element after the envelope all come
        // back as "okunamadı".
        QTest::newRow("malformed") << login << envelope(ok).replace("</s:Body>", "</s:Bdy>") << "okunamadı";
        QTest::newRow("plain text") << login << QByteArray("Service Unavailable") << "okunamadı";
        QTest::newRow("empty") << login << QByteArray() << "okunamadı";
        QTest::newRow("garbage after the envelope") << login << envelope(ok) + "<x/>"
                                                    << "okunamadı";
        QTest::newRow("second body element")
            << login << envelope(ok + ok) << "beklenmeyen öğe: checkLoginResponse";
        QTest::newRow("element after the result")
            << login
            << envelope(response(login, QStringLiteral("<checkLoginResult>1</checkLoginResult><x/>")))
            << "beklenmeyen öğe: x";
        QTest::newRow("wrong result name")
            << login << envelope(response(login, QStringLiteral("<loginResult>1</loginResult>")))
            << "beklenmeyen öğe: loginResult";
        QTest::newRow("int result missing")
            << login << envelope(response(login, QString())) << "checkLoginResult yok";
        QTest::newRow("int result not a number")
            << login << envelope(response(login, QStringLiteral("<checkLoginResult>bir</checkLoginResult>")))
            << "geçersiz sayı: 'bir'";
        // 2147483648 is one more than the largest 32-bit int, so it must be refused rather than
        // wrapped.
        QTest::newRow("int result over 32 bits")
            << login
            << envelope(response(login, QStringLiteral("<checkLoginResult>2147483648</checkLoginResult>")))
            << "geçersiz sayı";
        QTest::newRow("unknown member")
            << margin
            << envelope(
                   response(margin, QStringLiteral("<getBarcodeSettingsResult><_top_margin>1</_top_margin>"
                                                   "<_renk>2</_renk></getBarcodeSettingsResult>")))
            << "beklenmeyen öğe: _renk";
        // 40000 is over 32767, the largest qint16, which this member is parsed into.
        QTest::newRow("short out of range")
            << margin
            << envelope(response(margin, QStringLiteral("<getBarcodeSettingsResult><_BarText_Position>40000"
                                                        "</_BarText_Position></getBarcodeSettingsResult>")))
            << "_BarText_Position için geçersiz sayı";
        QTest::newRow("bool not a boolean")
            << margin
            << envelope(response(margin, QStringLiteral("<getBarcodeSettingsResult><_showBarText>evet"
                                                        "</_showBarText></getBarcodeSettingsResult>")))
            << "_showBarText için geçersiz mantıksal değer";
        // A child element inside a text member is refused as unreadable instead of being flattened
        // into text.
        QTest::newRow("element inside a value")
            << margin
            << envelope(response(margin,
                                 QStringLiteral("<getBarcodeSettingsResult><_ExtraText><b>x</b></_ExtraText>"
                                                "</getBarcodeSettingsResult>")))
            << "okunamadı";
        QTest::newRow("unknown return type")
            << ret
            << envelope(response(
                   ret, QStringLiteral("<sistemDisiEvrakKayitResult><returnCode>0</returnCode>"
                                       "<returnType>_Ex_Fatal</returnType></sistemDisiEvrakKayitResult>")))
            << "returnType için bilinmeyen değer: '_Ex_Fatal'";
        // returnCode is nil but required, so it is refused even though the element is present.
        QTest::newRow("nil where a value is required")
            << ret
            << envelope(response(
                   ret, QStringLiteral("<sistemDisiEvrakKayitResult><returnCode xmlns:i=\"http://www.w3.org/"
                                       "2001/XMLSchema-instance\" i:nil=\"true\"/>"
                                       "</sistemDisiEvrakKayitResult>")))
            << "returnCode boş (nil)";
        // Every array item must be a <string>; an <int> among them is refused.
        QTest::newRow("array item of another name")
            << list
            << envelope(response(list, QStringLiteral("<generateBarcodeResult><string>a</string><int>1</int>"
                                                      "</generateBarcodeResult>")))
            << "beklenmeyen öğe: int";
    }
    // The op value picks its parser; a parser that returns without throwing leaves the message
    // empty, and the startsWith check fails.
    void parseFailures() {
        QFETCH(QString, op);
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        const QString message = errorOf([&] {
            if (op == QLatin1String("checkLogin")) ExVantoSoapXml::parseIntResponse(xml, kNs, op);
            if (op == QLatin1String("getBarcodeSettings"))
                ExVantoSoapXml::parseBarcodeMarginResponse(xml, kNs, op);
            if (op == QLatin1String("sistemDisiEvrakKayit"))
                ExVantoSoapXml::parseExWebservReturnResponse(xml, kNs, op);
            if (op == QLatin1String("generateBarcode"))
                ExVantoSoapXml::parseArrayOfStringResponse(xml, kNs, op);
        });
        // Every parse error starts with CRLF, the heading naming the operation, and another CRLF.
        QVERIFY2(
            message.startsWith(QStringLiteral("\r\nBelge servisi hatası: ") + op + QStringLiteral("\r\n")),
            qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void parseOptionalMembers() {
        // Members out of wire order, own prefix, one empty, one nil, most left out.
        const QByteArray xml =
            envelope(QStringLiteral(
                         "<m:getBarcodeSettingsResponse xmlns:m=\"%1\" xmlns:i=\"http://www.w3.org/2001/"
                         "XMLSchema-instance\"><m:getBarcodeSettingsResult>"
                         "<m:_left_margin>12</m:_left_margin><m:_top_margin>11</m:_top_margin>"
                         "<m:_BarText_Position>-32768</m:_BarText_Position><m:_showBarText>1</m:_showBarText>"
                         "<m:_ExtraText/><m:_ExtraText_FontName i:nil=\"true\"/>"
                         "<m:prmt_evraknumarasi> E-9 </m:prmt_evraknumarasi>"
                         "</m:getBarcodeSettingsResult></m:getBarcodeSettingsResponse>")
                         .arg(kNs));
        const barcodeMargin m =
            ExVantoSoapXml::parseBarcodeMarginResponse(xml, kNs, QStringLiteral("getBarcodeSettings"));
        // _left_margin comes before _top_margin on the wire, and each still reaches its own
        // member.
        QCOMPARE(m.top_margin, 11);
        QCOMPARE(m.left_margin, 12);
        // -32768, the smallest qint16, must be accepted.
        QCOMPARE(m.BarText_Position, qint16(-32768));
        QCOMPARE(m.showBarText, true);
        // width is absent from the response and reads as 0.
        QCOMPARE(m.width, 0);
        QVariantMap expected;
        expected.insert(QStringLiteral("_ExtraText"), QString());
        expected.insert(QStringLiteral("prmt_evraknumarasi"), QStringLiteral(" E-9 "));
        // _ExtraText is present but empty and is kept as an empty string; the nil
        // _ExtraText_FontName counts as absent; prmt_evraknumarasi keeps its spaces (" E-9 ")
        // where the number " 1 " earlier was trimmed.
        QCOMPARE(specifiedTexts(m), expected);

        const QByteArray ret = envelope(response(
            QStringLiteral("sistemDisiEvrakKayit"),
            QStringLiteral(
                "<sistemDisiEvrakKayitResult><returnCode>5</returnCode><returnVariable1>v</returnVariable1>"
                "<returnType> _Ex_Warning </returnType></sistemDisiEvrakKayitResult>")));
        const ExWebservReturn r =
            ExVantoSoapXml::parseExWebservReturnResponse(ret, kNs, QStringLiteral("sistemDisiEvrakKayit"));
        QCOMPARE(r.returnCode, 5);
        QVERIFY(!r.returnText.specified);
        QVERIFY(r.returnVariable1.specified);
        QCOMPARE(r.returnVariable1.value, QStringLiteral("v"));
        // The padded " _Ex_Warning " is trimmed and matched to ExWebReturnType::Ex_Warning.
        QCOMPARE(r.returnType, ExWebReturnType::Ex_Warning);

        const QByteArray list = envelope(
            response(QStringLiteral("generateBarcode"),
                     QStringLiteral("<generateBarcodeResult "
                                    "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><string>a</string>"
                                    "<string i:nil=\"true\"/><string></string></generateBarcodeResult>")));
        const QStringList items =
            ExVantoSoapXml::parseArrayOfStringResponse(list, kNs, QStringLiteral("generateBarcode"));
        // Three items: a nil one gives a null QString and an empty element gives an empty non-null
        // one.
        QCOMPARE(items.size(), 3);
        QVERIFY(items.at(1).isNull());
        QVERIFY(!items.at(2).isNull() && items.at(2).isEmpty());
    }

    // ---- against the node server ----

    void str2Sha256_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("turkish") << QStringLiteral("Çağrı Şükrü Işıl İğde Öğün");
        QTest::newRow("markup characters") << QStringLiteral("<a href=\"x\">&amp; 'b'</a>");
        QTest::newRow("spaces and line breaks") << QStringLiteral("  satır 1\r\nsatır 2\n\tson  ");
        // The empty string checks the hash of zero bytes.
        QTest::newRow("empty") << QString();
    }
    void str2Sha256() {
        REQUIRE_SERVER();
        QFETCH(QString, text);
        // The expected value is computed locally as SHA-256 over the UTF-8 bytes, in lowercase
        // hex, and the server's answer must match it.
        const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
        QCOMPARE(client().Str2SHA256(text), QString::fromLatin1(hash));
    }

    void checkLogin_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("expected");
        QTest::newRow("right password") << "ayşe" << kPassword << 1;
        QTest::newRow("other user") << "mehmet"
                                    << "m3hm3t!" << 1;
        QTest::newRow("password of another user") << "ayşe"
                                                  << "m3hm3t!" << 0;
        // The password with one extra space is refused, so neither side trims passwords.
        QTest::newRow("trailing space matters") << "ayşe" << QString(kPassword + u' ') << 0;
        QTest::newRow("unknown user") << "ali" << kPassword << 0;
    }
    void checkLogin() {
        REQUIRE_SERVER();
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, expected);
        QCOMPARE(client().checkLogin(user, password, QStringLiteral("x")), expected);
    }

    void getFullUsrnm_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected");
        QTest::newRow("known") << "ayşe"
                               << "Ayşe Yılmaz";
        // For an unknown user the server leaves the result element out, and the client returns an
        // empty string.
        QTest::newRow("unknown: result left out") << "ali"
                                                  << "";
    }
    void getFullUsrnm() {
        REQUIRE_SERVER();
        QFETCH(QString, user);
        QFETCH(QString, expected);
        QCOMPARE(client().getFullUsrnm(user, QString()), expected);
    }

    void lists_data() {
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::newRow("false false") << false << false;
        QTest::newRow("true false") << true << false;
        QTest::newRow("false true") << false << true;
        QTest::newRow("true true") << true << true;
    }
    void lists() {
        REQUIRE_SERVER();
        QFETCH(bool, first);
        QFETCH(bool, second);
        const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
        // The server's first line echoes the parameters it received, followed by fixed rows; e.g.
        // true, false gives "Compress=true;ArsivKonu=false;obj1x=ö1" and proves both booleans
        // arrive in the right order.
        QCOMPARE(client().getKonular(first, second, QStringLiteral("ö1")),
                 QStringLiteral("Compress=%1;ArsivKonu=%2;obj1x=ö1\n1;Gelen Evrak\n2;Giden Evrak")
                     .arg(b(first), b(second)));
        QCOMPARE(client().getSubeler(second, QStringLiteral("ş")),
                 QStringLiteral("isCompress=%1;obj1x=ş\n1;Merkez Şube\n2;İzmir Şube").arg(b(second)));
    }

    void documentRoundTrip() {
        REQUIRE_SERVER();
        QByteArray file;
        // Bytes 255 down to 0, 256 in all, so every byte value has to survive the encoding.
        for (int i = 0; i < 256; ++i)
            file.append(char(255 - i)); // every byte value, NUL included
        // At +03:00, 07:08:09.123 is 04:08:09.123 UTC, which is how the server echoes it.
        const QDateTime date(QDate(2024, 5, 6), QTime(7, 8, 9, 123), QTimeZone(3 * 3600));
        // Boundary values for each number type (±2147483647, -32768, 32767) and text with markup
        // and CRLF check that every parameter arrives unchanged and in its place.
        const ExWebservReturn r = client().sistemDisiEvrakKayit(
            file, QStringLiteral("Çıktı Ğ.pdf"), QStringLiteral("BRK-0001"), -2147483647,
            QStringLiteral("Konu: İade"), QStringLiteral("İlgi <1> & \"2\""), QStringLiteral("GE/2024-17"),
            date, QStringLiteral("Şişli Şubesi"), QStringLiteral("Genel Müdürlük"),
            QStringLiteral("Açıklama\r\nikinci satır"), QStringLiteral(" 2 ek "), QStringLiteral("KE-9"),
            qint16(-32768), qint16(32767), 2147483647, QStringLiteral("ayşe"), kPassword,
            QStringLiteral("fatura;iade"), qint16(3), true, QStringLiteral("mehmet"), QStringLiteral("obj"));
        // returnCode is the file length (256), and returnText joins that length, the file name and
        // the barcode.
        QCOMPARE(r.returnCode, 256);
        QVERIFY(r.returnText.specified);
        QCOMPARE(r.returnText.value, QStringLiteral("256 Çıktı Ğ.pdf BRK-0001"));
        QCOMPARE(r.returnType, ExWebReturnType::Ex_Info);
        QVERIFY(r.returnVariable1.specified);

        QJsonParseError error;
        // returnVariable1 carries the server's JSON echo of the parameters it decoded.
        const QJsonObject echo = QJsonDocument::fromJson(r.returnVariable1.value.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.returnVariable1.value));
        // The password is sent but has no key here; with the size check below, the echo may hold
        // no value beyond these 23.
        const QJsonObject expected{
            {QStringLiteral("DosyaUzunlugu"), 256},
            {QStringLiteral("DosyaSha256"),
             QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex())},
            {QStringLiteral("DosyaAdi"), QStringLiteral("Çıktı Ğ.pdf")},
            {QStringLiteral("Barkod"), QStringLiteral("BRK-0001")},
            {QStringLiteral("konuId"), -2147483647},
            {QStringLiteral("konu"), QStringLiteral("Konu: İade")},
            {QStringLiteral("ilgi"), QStringLiteral("İlgi <1> & \"2\"")},
            {QStringLiteral("gelenEvrakNo"), QStringLiteral("GE/2024-17")},
            {QStringLiteral("gelenEvrakTarihi"), QStringLiteral("2024-05-06T04:08:09.123Z")},
            {QStringLiteral("neredenGeldi"), QStringLiteral("Şişli Şubesi")},
            {QStringLiteral("nereyeGidiyor"), QStringLiteral("Genel Müdürlük")},
            {QStringLiteral("aciklama"), QStringLiteral("Açıklama\r\nikinci satır")},
            {QStringLiteral("ekler"), QStringLiteral(" 2 ek ")},
            {QStringLiteral("kayitErisimNo"), QStringLiteral("KE-9")},
            {QStringLiteral("gelisSekliId"), -32768},
            {QStringLiteral("evrakTuruId"), 32767},
            {QStringLiteral("subeId"), 2147483647},
            {QStringLiteral("username"), QStringLiteral("ayşe")},
            {QStringLiteral("kelimeler"), QStringLiteral("fatura;iade")},
            {QStringLiteral("evrakTipi"), 3},
            {QStringLiteral("SeriGonderi"), true},
            {QStringLiteral("toUsrNm"), QStringLiteral("mehmet")},
            {QStringLiteral("obj1x"), QStringLiteral("obj")},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // got exists only for the failure message; wrapping the value in an array lets any
            // single JSON value be serialised.
            const QByteArray got =
                QJsonDocument(QJsonArray{echo.value(it.key())}).toJson(QJsonDocument::Compact);
            QVERIFY2(echo.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" = ") + got));
        }
        // A missing key already fails the loop above, so equal sizes mean the echo has no extra
        // key.
        QCOMPARE(echo.size(), expected.size());
    }

    void documentReturnTypes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("evrakTipi");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<ExWebReturnType>("expected");
        QTest::addColumn<bool>("echoed");
        QTest::newRow("wrong password")
            << QByteArray("x") << "yanlış" << 1 << false << ExWebReturnType::Ex_Error << false;
        QTest::newRow("empty file") << QByteArray() << kPassword << 1 << false << ExWebReturnType::Ex_Warning
                                    << true;
        QTest::newRow("no document type")
            << QByteArray("x") << kPassword << 0 << false << ExWebReturnType::Ex_None << true;
        QTest::newRow("serial sending")
            << QByteArray("x") << kPassword << 1 << true << ExWebReturnType::Ex_Info << true;
        QTest::newRow("plain") << QByteArray("x") << kPassword << 1 << false << ExWebReturnType::Ex_NoProblem
                               << true;
    }
    void documentReturnTypes() {
        REQUIRE_SERVER();
        QFETCH(QByteArray, file);
        QFETCH(QString, password);
        QFETCH(int, evrakTipi);
        QFETCH(bool, serial);
        QFETCH(ExWebReturnType, expected);
        QFETCH(bool, echoed);
        // A null QString for every text parameter this test does not use.
        const QString none;
        const ExWebservReturn r = client().sistemDisiEvrakKayit(
            file, QStringLiteral("a.txt"), none, 0, none, none, none, QDateTime::currentDateTime(), none,
            none, none, none, none, 0, 0, 0, QStringLiteral("ayşe"), password, none, qint16(evrakTipi),
            serial, none, none);
        QCOMPARE(r.returnType, expected);
        QCOMPARE(r.returnVariable1.specified, echoed); // left out on a refused login
        // When echoed, returnCode is the file length, e.g. 0 for the empty file with Ex_Warning;
        // when the login is refused it is -1.
        QCOMPARE(r.returnCode, echoed ? int(file.size()) : -1);
    }

    void barcodeSettings_data() {
        QTest::addColumn<int>("p1");
        QTest::addColumn<QVariantMap>("texts");
        // p1 picks the server's canned setting: 0 leaves every optional text out, 1 fills all
        // nine, 2 sends one empty and one filled.
        QTest::newRow("optional members left out") << 0 << QVariantMap();
        QTest::newRow("all present")
            << 1
            << QVariantMap{{QStringLiteral("_BarText_FontName"), QStringLiteral("Arial Türkçe")},
                           {QStringLiteral("_ExtraText"), QStringLiteral("Şişli Şubesi – İç Yazışma")},
                           {QStringLiteral("_ExtraText_FontName"), QStringLiteral("DejaVu Sans")},
                           {QStringLiteral("prmt_sistemtarihi"), QStringLiteral("13.12.2026")},
                           {QStringLiteral("prmt_sistemsaati"), QStringLiteral("09:05")},
                           {QStringLiteral("prmt_evraktarihi"), QStringLiteral("01.02.2026")},
                           {QStringLiteral("prmt_evraksaati"), QStringLiteral("17:45")},
                           {QStringLiteral("prmt_evraknumarasi"), QStringLiteral("E-2026/ÇĞ-7")},
                           {QStringLiteral("prmt_evrakbirimno"), QStringLiteral("Birim Ö1")}};
        QTest::newRow("an empty one and another")
            << 2
            << QVariantMap{{QStringLiteral("_ExtraText"), QString()},
                           {QStringLiteral("prmt_evraknumarasi"), QStringLiteral("E-2")}};
    }
    void barcodeSettings() {
        REQUIRE_SERVER();
        QFETCH(int, p1);
        QFETCH(QVariantMap, texts);
        const barcodeMargin m = client().getBarcodeSettings(p1);
        QCOMPARE(specifiedTexts(m), texts);
        // The server gives each number member p1 * 100 + its position on the wire.
        const QList<int> numbers = {m.top_margin,      m.left_margin,       m.height,
                                    m.width,           m.bar_top,           m.bar_left,
                                    m.bar_height,      m.bar_width,         m.bar_column_space,
                                    m.bar_row_space,   m.BarText_FontSize,  m.BarText_Position,
                                    m.ExtraText_left,  m.ExtraText_top,     m.ExtraText_height,
                                    m.ExtraText_width, m.ExtraText_FontSize};
        // Wire positions of the number members in the order listed; the gaps at 10, 11, 14, 15, 16
        // and 21 belong to members not in this list. With p1 = 2, bar_row_space must be 209 and
        // ExtraText_FontSize 222.
        const QList<int> positions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 17, 18, 19, 20, 22};
        for (qsizetype i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers.at(i), p1 * 100 + positions.at(i));
        // The two booleans alternate with p1's parity, while showExtraText is true in every row.
        QCOMPARE(m.showBarText, p1 % 2 == 1);
        QCOMPARE(m.BarText_Bold, p1 % 2 == 0);
        QCOMPARE(m.showExtraText, true);
    }

    void generateBarcode_data() {
        QTest::addColumn<int>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<int>("p3");
        QTest::addColumn<QStringList>("expected");
        // Start 7, prefix "ŞB-", count 3 gives three consecutive numbers padded to six digits
        // after the prefix.
        QTest::newRow("three") << 7 << "ŞB-" << 3 << QStringList{"ŞB-000007", "ŞB-000008", "ŞB-000009"};
        // A count of 0 gives an empty list.
        QTest::newRow("none") << 1 << "X" << 0 << QStringList();
    }
    void generateBarcode() {
        REQUIRE_SERVER();
        QFETCH(int, p1);
        QFETCH(QString, p2);
        QFETCH(int, p3);
        QFETCH(QStringList, expected);
        QCOMPARE(client().generateBarcode(p1, p2, p3), expected);
    }

    void serverErrors_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("expected");
        // A server fault comes back as the heading with the operation name, then the fault's
        // Reason text.
        QTest::newRow("fault from getBarcodeSettings")
            << "getBarcodeSettings"
            << "\r\nBelge servisi hatası: getBarcodeSettings\r\nBarkod ayarı bulunamadı: -1";
        QTest::newRow("fault from generateBarcode")
            << "generateBarcode"
            << "\r\nBelge servisi hatası: generateBarcode\r\nGeçersiz başlangıç numarası: -5";
        // The server quotes the password in its fault; it must not reach the message.
        QTest::newRow("fault quoting the password")
            << "checkLogin"
            << "\r\nBelge servisi hatası: checkLogin\r\n'kilitli' kilitli, '****' şifresi reddedildi";
        // The client's default namespace differs from kNs, and this server refuses any request in
        // another namespace.
        QTest::newRow("default namespace is refused by this server")
            << "default namespace"
            << QString(
                   QStringLiteral(
                       "\r\nBelge servisi hatası: Str2SHA256\r\nbeklenmeyen ad alanı: http://tempuri.org/ "
                       "(beklenen ") +
                   kNs + u')');
        // A path the server does not serve gives an HTTP 404, reported with its status line.
        QTest::newRow("wrong path")
            << "wrong path"
            << "\r\nBelge servisi hatası: Str2SHA256\r\nBelge servisi HTTP 404 Not Found yanıtı verdi";
    }
    void serverErrors() {
        REQUIRE_SERVER();
        QFETCH(QString, op);
        QFETCH(QString, expected);
        // A local copy, so setting the namespace or endpoint changes only this client.
        ExVantoWebServiceClient c = client();
        const QString message = errorOf([&] {
            if (op == QLatin1String("getBarcodeSettings")) c.getBarcodeSettings(-1);
            if (op == QLatin1String("generateBarcode")) c.generateBarcode(-5, QStringLiteral("x"), 1);
            if (op == QLatin1String("checkLogin"))
                c.checkLogin(QStringLiteral("kilitli"), kPassword, QString());
            if (op == QLatin1String("default namespace")) {
                c.setServiceNamespace(QString::fromLatin1(ExVantoWebServiceClient::kDefaultNamespace));
                c.Str2SHA256(QStringLiteral("x"));
            }
            if (op == QLatin1String("wrong path")) {
                c.setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:%1/yok.asmx").arg(m_port)));
                c.Str2SHA256(QStringLiteral("x"));
            }
        });
        // The message must start with the whole expected text; more may follow.
        QVERIFY2(message.startsWith(expected), qPrintable(message));
        // Checked for every row; in the row that quotes the password, the expected text shows it
        // replaced by "****".
        QVERIFY(!message.contains(kPassword));
    }

    void serverChecksTheAction() {
        // Round trips only prove the action when the server really checks it.
        REQUIRE_SERVER();
        QNetworkAccessManager network;
        // A hand-built request whose body is Str2SHA256 while the action in the SOAP 1.2
        // Content-Type says checkLogin.
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/ExVantoWebService.asmx").arg(m_port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QString(QStringLiteral("application/soap+xml; charset=utf-8; action=\"") + kNs +
                                  QStringLiteral("checkLogin\"")));
        std::unique_ptr<QNetworkReply> reply(
            network.post(request, ExVantoSoapXml::requestEnvelope(kNs, QStringLiteral("Str2SHA256"),
                                                                  {{QStringLiteral("sValue"), "x"}})));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        // A correct body alone is not enough: the server must answer with a fault naming both the
        // action sent and the one expected.
        const auto reason = ExVantoSoapXml::faultReason(reply->readAll());
        QVERIFY(reason.has_value());
        QCOMPARE(*reason,
                 QString(QStringLiteral("beklenmeyen action: ") + kNs +
                         QStringLiteral("checkLogin (beklenen ") + kNs + QStringLiteral("Str2SHA256)")));
    }

    // ---- transport failures, from a canned local server ----

    void transportFailures_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        // With a 300 ms timeout the message gives "0.3 saniye".
        QTest::newRow("no answer") << int(CannedHttpServer::Silent) << "0.3 saniye içinde yanıt vermedi";
        QTest::newRow("html error page") << int(CannedHttpServer::Html503) << "HTTP 503 Service Unavailable";
        // Both the announced and the streamed oversize cases must end with the same limit message.
        QTest::newRow("announced too big")
            << int(CannedHttpServer::ContentLengthTooBig) << "16 MB sınırı aşıldı";
        QTest::newRow("streamed too big") << int(CannedHttpServer::StreamTooBig) << "16 MB sınırı aşıldı";
        QTest::newRow("cut short") << int(CannedHttpServer::CutShort) << "bağlantı kurulamadı ya da kesildi";
        QTest::newRow("moved") << int(CannedHttpServer::Redirect) << "HTTP 301";
        // -1 has no mode of its own: a server is opened to get a free port and then closed, so
        // nothing listens there.
        QTest::newRow("nobody listening") << -1 << "bağlantı kurulamadı ya da kesildi";
    }
    void transportFailures() {
        QFETCH(int, mode);
        QFETCH(QString, expected);
        // qMax turns -1 into mode 0 (Silent) only so that a server can be built to reserve the
        // port.
        CannedHttpServer server(CannedHttpServer::Mode(qMax(mode, 0)));
        QVERIFY(server.isListening());
        const quint16 port = server.serverPort();
        // Closing after the port is read leaves it with nobody listening, so the connection is
        // refused.
        if (mode < 0) server.close();
        ExVantoWebServiceClient c(QUrl(QStringLiteral("http://127.0.0.1:%1/ExVanto.asmx").arg(port)), kNs);
        c.setTimeoutMs(mode == CannedHttpServer::Silent ? 300 : 20000); // short only where it must run out
        const QString message = errorOf([&] { c.checkLogin(QStringLiteral("ayşe"), kPassword, QString()); });
        QVERIFY2(message.startsWith(QStringLiteral("\r\nBelge servisi hatası: checkLogin\r\n")),
                 qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY(!message.contains(kPassword));
        // The redirect is not followed; the message must give its target as a full URL on the same
        // host and port.
        if (mode == CannedHttpServer::Redirect)
            QVERIFY2(message.contains(QStringLiteral("http://127.0.0.1:%1/yeni/ExVanto.asmx").arg(port)),
                     qPrintable(message));
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, which is all the network, process and XML
// classes here need.
QTEST_GUILESS_MAIN(TestSoap)
#include "test_soap.moc"
