#include "docmodule/ExVantoWebService.h"

#include "common/AppError.h"
#include "common/IniFile.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <variant>

namespace {

const QString kSoapNs = QString::fromLatin1(ExVantoSoapXml::kEnvelopeNamespace);
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

[[noreturn]] void fail(const QString& operation, const QString& reason) {
    throw AppError(QStringLiteral("\r\nBelge servisi hatası: ") + operation + QStringLiteral("\r\n") +
                   reason);
}

// Characters XML 1.0 cannot carry at all, not even as references (e.g. the GS separator).
int firstInvalidXmlChar(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        const bool ok =
            c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        if (!ok) return c;
    }
    return -1;
}

// XML readers turn a literal CR into LF, so CRs go as references to arrive intact.
void writeText(QXmlStreamWriter& w, const QString& text) {
    qsizetype from = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', from)) {
        w.writeCharacters(text.mid(from, cr - from));
        w.writeEntityReference(QStringLiteral("#xD"));
        from = cr + 1;
    }
    w.writeCharacters(text.mid(from));
}

QString describe(const QXmlStreamReader& r) {
    const QString ns = r.namespaceUri().toString();
    if (ns.isEmpty()) return r.name().toString();
    return r.name().toString() + QStringLiteral(" (") + ns + u')';
}

bool isNil(const QXmlStreamReader& r) {
    const auto nil = r.attributes().value(kXsiNs, QStringLiteral("nil"));
    return nil == QLatin1String("true") || nil == QLatin1String("1");
}

// SOAP 1.2 Fault: prefers a Turkish reason text, else the first one, else the code.
QString readFault(QXmlStreamReader& r) {
    QString code;
    QString reason;
    bool turkish = false;
    while (r.readNextStartElement()) {
        if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Reason")) {
            while (r.readNextStartElement()) {
                const bool tr =
                    r.attributes()
                        .value(QStringLiteral("http://www.w3.org/XML/1998/namespace"), QStringLiteral("lang"))
                        .startsWith(QLatin1String("tr"));
                const QString text = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                if ((reason.isEmpty() && !turkish) || (tr && !turkish)) {
                    reason = text;
                    turkish = tr;
                }
            }
        } else if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Code")) {
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("Value"))
                    code = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                else
                    r.skipCurrentElement();
            }
        } else {
            r.skipCurrentElement();
        }
    }
    if (!reason.isEmpty()) return reason;
    return QStringLiteral("Sunucu hata bildirdi (%1).").arg(code.isEmpty() ? QStringLiteral("kodsuz") : code);
}

// Walks Envelope/Body/<op>Response/<op>Result and back out, checking every step.
class ResponseReader {
public:
    ResponseReader(const QByteArray& xml, const QString& serviceNamespace, const QString& operation)
        : r(xml), ns(serviceNamespace), op(operation) {}

    // True when positioned on <op>Result, false when the wrapper holds no result.
    bool openResult() {
        if (!next()) malformedOrEmpty();
        if (r.name() != QLatin1String("Envelope") || r.namespaceUri() != kSoapNs) {
            if (r.name() == QLatin1String("Envelope"))
                fail(op, QStringLiteral("Yanıt SOAP 1.2 zarfı değil: ") + describe(r));
            unexpected(QStringLiteral("Envelope"));
        }
        bool body = false;
        while (!body && next()) {
            if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Header"))
                r.skipCurrentElement();
            else if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Body"))
                body = true;
            else
                unexpected(QStringLiteral("Body"));
        }
        if (!body) fail(op, QStringLiteral("Yanıtta Body öğesi yok."));
        if (!next()) fail(op, QStringLiteral("Yanıtın gövdesi boş."));
        if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Fault")) {
            const QString reason = readFault(r);
            checkError();
            fail(op, reason);
        }
        expect(op + QStringLiteral("Response"));
        if (!next()) return false;
        expect(op + QStringLiteral("Result"));
        return true;
    }

    // After the result (or its absence): nothing else may follow inside the envelope.
    void close(bool afterResult) {
        if (afterResult && next()) unexpected(QStringLiteral("</") + op + QStringLiteral("Response>"));
        if (next()) unexpected(QStringLiteral("</Body>"));
        if (next()) unexpected(QStringLiteral("</Envelope>"));
        while (!r.atEnd())
            r.readNext();
        checkError();
    }

    bool next() {
        const bool found = r.readNextStartElement();
        checkError();
        return found;
    }
    void checkError() const {
        if (r.hasError())
            fail(op, QStringLiteral("Belge servisinin yanıtı okunamadı (satır %1, sütun %2): %3")
                         .arg(r.lineNumber())
                         .arg(r.columnNumber())
                         .arg(r.errorString()));
    }
    void malformedOrEmpty() {
        checkError();
        fail(op, QStringLiteral("Belge servisinin yanıtı boş."));
    }
    [[noreturn]] void unexpected(const QString& expected) const {
        fail(op, QStringLiteral("Yanıtta beklenmeyen öğe: %1 (beklenen: %2)").arg(describe(r), expected));
    }
    void expect(const QString& name) const {
        if (r.namespaceUri() != ns || r.name() != name) unexpected(name + QStringLiteral(" (") + ns + u')');
    }

    QString text() {
        QString t = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkError();
        if (t.isNull()) t = QLatin1String(""); // an empty element is an empty string, unlike nil
        return t;
    }
    int toInt(const QString& text, const QString& member) const {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok) fail(op, QStringLiteral("%1 için geçersiz sayı: '%2'").arg(member, text));
        return v;
    }
    qint16 toShort(const QString& text, const QString& member) const {
        bool ok = false;
        const short v = text.trimmed().toShort(&ok);
        if (!ok) fail(op, QStringLiteral("%1 için geçersiz sayı: '%2'").arg(member, text));
        return v;
    }
    bool toBool(const QString& text, const QString& member) const {
        const QString t = text.trimmed();
        if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
        if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
        fail(op, QStringLiteral("%1 için geçersiz mantıksal değer: '%2'").arg(member, text));
    }
    ExWebReturnType toReturnType(const QString& text, const QString& member) const {
        const QString t = text.trimmed();
        for (int i = 0; i <= int(ExWebReturnType::Ex_NoProblem); ++i)
            if (t == ExVantoSoapXml::returnTypeName(ExWebReturnType(i))) return ExWebReturnType(i);
        fail(op, QStringLiteral("%1 için bilinmeyen değer: '%2'").arg(member, text));
    }
    void requireValue(const QString& member) const {
        if (isNil(r)) fail(op, QStringLiteral("%1 boş (nil) gönderilmiş.").arg(member));
    }

    QXmlStreamReader r;
    QString ns;
    QString op;
};

template <class S>
using MemberPtr =
    std::variant<int S::*, qint16 S::*, bool S::*, ExWebReturnType S::*, SoapOptional<QString> S::*>;
template <class S> struct Member {
    const char* wireName;
    MemberPtr<S> ptr;
};

const Member<ExWebservReturn> kReturnMembers[] = {
    {"returnCode", &ExWebservReturn::returnCode},
    {"returnText", &ExWebservReturn::returnText},
    {"returnVariable1", &ExWebservReturn::returnVariable1},
    {"returnType", &ExWebservReturn::returnType},
};

const Member<barcodeMargin> kMarginMembers[] = {
    {"_top_margin", &barcodeMargin::top_margin},
    {"_left_margin", &barcodeMargin::left_margin},
    {"_height", &barcodeMargin::height},
    {"_width", &barcodeMargin::width},
    {"_bar_top", &barcodeMargin::bar_top},
    {"_bar_left", &barcodeMargin::bar_left},
    {"_bar_height", &barcodeMargin::bar_height},
    {"_bar_width", &barcodeMargin::bar_width},
    {"_bar_column_space", &barcodeMargin::bar_column_space},
    {"_bar_row_space", &barcodeMargin::bar_row_space},
    {"_showBarText", &barcodeMargin::showBarText},
    {"_BarText_FontName", &barcodeMargin::BarText_FontName},
    {"_BarText_FontSize", &barcodeMargin::BarText_FontSize},
    {"_BarText_Position", &barcodeMargin::BarText_Position},
    {"_BarText_Bold", &barcodeMargin::BarText_Bold},
    {"_showExtraText", &barcodeMargin::showExtraText},
    {"_ExtraText", &barcodeMargin::ExtraText},
    {"_ExtraText_left", &barcodeMargin::ExtraText_left},
    {"_ExtraText_top", &barcodeMargin::ExtraText_top},
    {"_ExtraText_height", &barcodeMargin::ExtraText_height},
    {"_ExtraText_width", &barcodeMargin::ExtraText_width},
    {"_ExtraText_FontName", &barcodeMargin::ExtraText_FontName},
    {"_ExtraText_FontSize", &barcodeMargin::ExtraText_FontSize},
    {"prmt_sistemtarihi", &barcodeMargin::prmt_sistemtarihi},
    {"prmt_sistemsaati", &barcodeMargin::prmt_sistemsaati},
    {"prmt_evraktarihi", &barcodeMargin::prmt_evraktarihi},
    {"prmt_evraksaati", &barcodeMargin::prmt_evraksaati},
    {"prmt_evraknumarasi", &barcodeMargin::prmt_evraknumarasi},
    {"prmt_evrakbirimno", &barcodeMargin::prmt_evrakbirimno},
};

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Members may come in any order; unknown ones are an error, missing ones keep their default.
template <class S, std::size_t N> S readStruct(ResponseReader& in, const Member<S> (&members)[N]) {
    S s;
    while (in.next()) {
        const Member<S>* member = nullptr;
        if (in.r.namespaceUri() == in.ns) {
            for (const Member<S>& m : members)
                if (in.r.name() == QLatin1String(m.wireName)) member = &m;
        }
        if (!member) in.unexpected(QStringLiteral("bir %1 üyesi").arg(in.ns));
        const QString name = QLatin1String(member->wireName);
        std::visit(Overloaded{
                       [&](SoapOptional<QString> S::*p) {
                           if (isNil(in.r)) {
                               in.r.skipCurrentElement();
                               (s.*p).clear();
                           } else {
                               (s.*p).set(in.text());
                           }
                       },
                       [&](int S::*p) {
                           in.requireValue(name);
                           s.*p = in.toInt(in.text(), name);
                       },
                       [&](qint16 S::*p) {
                           in.requireValue(name);
                           s.*p = in.toShort(in.text(), name);
                       },
                       [&](bool S::*p) {
                           in.requireValue(name);
                           s.*p = in.toBool(in.text(), name);
                       },
                       [&](ExWebReturnType S::*p) {
                           in.requireValue(name);
                           s.*p = in.toReturnType(in.text(), name);
                       },
                   },
                   member->ptr);
    }
    return s;
}

// Reads the result with `read` (positioned on <op>Result, not nil) or returns `absent`.
template <class T, class Read>
T parseResponse(const QByteArray& xml, const QString& ns, const QString& op, T absent, Read read) {
    ResponseReader in(xml, ns, op);
    const bool hasResult = in.openResult();
    T value = std::move(absent);
    if (hasResult) {
        if (isNil(in.r))
            in.r.skipCurrentElement();
        else
            value = read(in);
    }
    in.close(hasResult);
    return value;
}

} // namespace

namespace ExVantoSoapXml {

QString soapAction(const QString& serviceNamespace, const QString& operation) {
    return serviceNamespace + operation;
}

QByteArray requestEnvelope(const QString& serviceNamespace, const QString& operation,
                           const QList<Param>& params) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kSoapNs, QStringLiteral("soap12"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    w.writeDefaultNamespace(serviceNamespace);
    w.writeStartElement(serviceNamespace, operation);
    for (const Param& p : params) {
        const int bad = firstInvalidXmlChar(p.text);
        if (bad >= 0)
            fail(operation,
                 QStringLiteral("%1 değerinde XML ile gönderilemeyen bir karakter var (U+%2).")
                     .arg(p.name, QStringLiteral("%1").arg(bad, 4, 16, QLatin1Char('0')).toUpper()));
        w.writeStartElement(serviceNamespace, p.name);
        writeText(w, p.text);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A date without a zone would be read in the server's zone, so the offset always goes along.
QString dateTimeText(const QDateTime& value) {
    if (!value.isValid())
        return QStringLiteral("0001-01-01T00:00:00"); // what the server's default date looks like
    const QDateTime withOffset = value.toOffsetFromUtc(value.offsetFromUtc());
    return withOffset.toString(Qt::ISODateWithMs);
}

QString base64Text(const QByteArray& value) {
    return QString::fromLatin1(value.toBase64());
}

QString returnTypeName(ExWebReturnType type) {
    switch (type) {
    case ExWebReturnType::Ex_None:
        return QStringLiteral("_Ex_None");
    case ExWebReturnType::Ex_Error:
        return QStringLiteral("_Ex_Error");
    case ExWebReturnType::Ex_Warning:
        return QStringLiteral("_Ex_Warning");
    case ExWebReturnType::Ex_Info:
        return QStringLiteral("_Ex_Info");
    case ExWebReturnType::Ex_NoProblem:
        return QStringLiteral("_Ex_NoProblem");
    }
    return QString();
}

std::optional<QString> faultReason(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    auto enter = [&r](const char* name) {
        return r.readNextStartElement() && r.namespaceUri() == kSoapNs && r.name() == QLatin1String(name);
    };
    if (!enter("Envelope")) return std::nullopt;
    bool body = false;
    while (!body && r.readNextStartElement()) {
        if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Body"))
            body = true;
        else
            r.skipCurrentElement();
    }
    if (!body || !enter("Fault")) return std::nullopt;
    const QString reason = readFault(r);
    if (r.hasError()) return std::nullopt;
    return reason;
}

QString parseStringResponse(const QByteArray& xml, const QString& serviceNamespace,
                            const QString& operation) {
    return parseResponse(xml, serviceNamespace, operation, QString(),
                         [](ResponseReader& in) { return in.text(); });
}

int parseIntResponse(const QByteArray& xml, const QString& serviceNamespace, const QString& operation) {
    ResponseReader in(xml, serviceNamespace, operation);
    if (!in.openResult()) fail(operation, QStringLiteral("Yanıtta %1Result yok.").arg(operation));
    in.requireValue(operation + QStringLiteral("Result"));
    const int value = in.toInt(in.text(), operation + QStringLiteral("Result"));
    in.close(true);
    return value;
}

ExWebservReturn parseExWebservReturnResponse(const QByteArray& xml, const QString& serviceNamespace,
                                             const QString& operation) {
    return parseResponse(xml, serviceNamespace, operation, ExWebservReturn(),
                         [](ResponseReader& in) { return readStruct(in, kReturnMembers); });
}

barcodeMargin parseBarcodeMarginResponse(const QByteArray& xml, const QString& serviceNamespace,
                                         const QString& operation) {
    return parseResponse(xml, serviceNamespace, operation, barcodeMargin(),
                         [](ResponseReader& in) { return readStruct(in, kMarginMembers); });
}

QStringList parseArrayOfStringResponse(const QByteArray& xml, const QString& serviceNamespace,
                                       const QString& operation) {
    return parseResponse(xml, serviceNamespace, operation, QStringList(), [](ResponseReader& in) {
        QStringList list;
        while (in.next()) {
            if (in.r.namespaceUri() != in.ns || in.r.name() != QLatin1String("string"))
                in.unexpected(QStringLiteral("string (") + in.ns + u')');
            if (isNil(in.r)) {
                in.r.skipCurrentElement();
                list.append(QString());
            } else {
                list.append(in.text());
            }
        }
        return list;
    });
}

} // namespace ExVantoSoapXml

using ExVantoSoapXml::Param;

ExVantoWebServiceClient::ExVantoWebServiceClient(const QUrl& endpoint, const QString& serviceNamespace)
    : m_endpoint(endpoint), m_namespace(serviceNamespace) {}

ExVantoWebServiceClient::~ExVantoWebServiceClient() = default;

template <class Parse>
auto ExVantoWebServiceClient::call(const QString& operation, const QList<Param>& params, Parse parse) {
    // Whatever ends up in a message (a server quoting the request, an URL) is scrubbed of secrets.
    QStringList secrets;
    for (const Param& p : params)
        if (p.secret && !p.text.isEmpty()) secrets << p.text;
    if (!m_endpoint.password().isEmpty())
        secrets << m_endpoint.password() << m_endpoint.password(QUrl::FullyEncoded);
    try {
        const QByteArray envelope = ExVantoSoapXml::requestEnvelope(m_namespace, operation, params);
        return parse(post(operation, envelope), m_namespace, operation);
    } catch (const AppError& e) {
        QString message = e.message();
        for (const QString& secret : std::as_const(secrets))
            message.replace(secret, QStringLiteral("****"));
        throw AppError(message);
    }
}

QByteArray ExVantoWebServiceClient::post(const QString& operation, const QByteArray& envelope) {
    const QString shownUrl = m_endpoint.toDisplayString(QUrl::RemoveUserInfo);
    const QString scheme = m_endpoint.scheme().toLower();
    if (!m_endpoint.isValid() || m_endpoint.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        fail(operation, QStringLiteral("Belge servisinin adresi geçersiz: '%1'").arg(shownUrl));
    if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();

    QNetworkRequest request(m_endpoint);
    const QString action = ExVantoSoapXml::soapAction(m_namespace, operation);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader,
        QByteArray(QByteArray("application/soap+xml; charset=utf-8; action=\"") + action.toUtf8() + '"'));
    // A redirected POST may come back as a GET; better to say where the service moved.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    std::unique_ptr<QNetworkReply> reply(m_network->post(request, envelope));
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    auto limit = [&](qint64 size) {
        if (size > kMaxResponseBytes && !tooLarge) {
            tooLarge = true;
            body.clear();
            reply->abort();
        }
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) limit(length.toLongLong());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (tooLarge) return;
        body += reply->read(kMaxResponseBytes + 1 - body.size());
        limit(body.size() + reply->bytesAvailable());
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    if (!tooLarge && !timedOut) {
        body += reply->read(kMaxResponseBytes + 1 - body.size());
        limit(body.size() + reply->bytesAvailable());
    }

    if (timedOut)
        fail(operation, QStringLiteral("Belge servisi %1 saniye içinde yanıt vermedi (%2).")
                            .arg(QString::number(m_timeoutMs / 1000.0, 'g', 4), shownUrl));
    if (tooLarge)
        fail(operation, QStringLiteral("Belge servisinin yanıtı çok büyük (%1 MB sınırı aşıldı).")
                            .arg(kMaxResponseBytes / (1024 * 1024)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Below 200 the codes are connection and proxy failures, where no usable answer came.
    if (!status.isValid() || (error != QNetworkReply::NoError && int(error) < 200))
        fail(operation, QStringLiteral("Belge servisiyle bağlantı kurulamadı ya da kesildi (%1): %2")
                            .arg(shownUrl, reply->errorString()));
    const int code = status.toInt();
    if (code == 200) return body;
    if (const auto reason = ExVantoSoapXml::faultReason(body)) fail(operation, *reason);
    QString message =
        QStringLiteral("Belge servisi HTTP %1 %2 yanıtı verdi (%3).")
            .arg(code)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), shownUrl);
    const QUrl moved = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (moved.isValid())
        message += QStringLiteral(" Yeni adres: ") +
                   m_endpoint.resolved(moved).toDisplayString(QUrl::RemoveUserInfo);
    fail(operation, message);
}

QString ExVantoWebServiceClient::Str2SHA256(const QString& sValue) {
    return call(QStringLiteral("Str2SHA256"), {{QStringLiteral("sValue"), sValue}},
                ExVantoSoapXml::parseStringResponse);
}

ExWebservReturn ExVantoWebServiceClient::sistemDisiEvrakKayit(
    const QByteArray& Dosya, const QString& DosyaAdi, const QString& Barkod, int konuId, const QString& konu,
    const QString& ilgi, const QString& gelenEvrakNo, const QDateTime& gelenEvrakTarihi,
    const QString& neredenGeldi, const QString& nereyeGidiyor, const QString& aciklama, const QString& ekler,
    const QString& kayitErisimNo, qint16 gelisSekliId, qint16 evrakTuruId, int subeId,
    const QString& username, const QString& userpassword, const QString& kelimeler, qint16 evrakTipi,
    bool SeriGonderi, const QString& toUsrNm, const QString& obj1x) {
    using namespace ExVantoSoapXml;
    const QList<Param> params = {
        {QStringLiteral("_Dosya"), base64Text(Dosya)},
        {QStringLiteral("_DosyaAdi"), DosyaAdi},
        {QStringLiteral("_Barkod"), Barkod},
        {QStringLiteral("_konuId"), QString::number(konuId)},
        {QStringLiteral("_konu"), konu},
        {QStringLiteral("_ilgi"), ilgi},
        {QStringLiteral("_gelenEvrakNo"), gelenEvrakNo},
        {QStringLiteral("_gelenEvrakTarihi"), dateTimeText(gelenEvrakTarihi)},
        {QStringLiteral("_neredenGeldi"), neredenGeldi},
        {QStringLiteral("_nereyeGidiyor"), nereyeGidiyor},
        {QStringLiteral("_aciklama"), aciklama},
        {QStringLiteral("_ekler"), ekler},
        {QStringLiteral("_kayitErisimNo"), kayitErisimNo},
        {QStringLiteral("_gelisSekliId"), QString::number(gelisSekliId)},
        {QStringLiteral("_evrakTuruId"), QString::number(evrakTuruId)},
        {QStringLiteral("_subeId"), QString::number(subeId)},
        {QStringLiteral("_username"), username},
        {QStringLiteral("_userpassword"), userpassword, true},
        {QStringLiteral("_kelimeler"), kelimeler},
        {QStringLiteral("_evrakTipi"), QString::number(evrakTipi)},
        {QStringLiteral("_SeriGonderi"), boolText(SeriGonderi)},
        {QStringLiteral("_toUsrNm"), toUsrNm},
        {QStringLiteral("obj1x"), obj1x},
    };
    return call(QStringLiteral("sistemDisiEvrakKayit"), params, parseExWebservReturnResponse);
}

QString ExVantoWebServiceClient::getFullUsrnm(const QString& username, const QString& obj1x) {
    return call(QStringLiteral("getFullUsrnm"),
                {{QStringLiteral("_username"), username}, {QStringLiteral("obj1x"), obj1x}},
                ExVantoSoapXml::parseStringResponse);
}

int ExVantoWebServiceClient::checkLogin(const QString& username, const QString& userpassword,
                                        const QString& obj1x) {
    return call(QStringLiteral("checkLogin"),
                {{QStringLiteral("_username"), username},
                 {QStringLiteral("_userpassword"), userpassword, true},
                 {QStringLiteral("obj1x"), obj1x}},
                ExVantoSoapXml::parseIntResponse);
}

QString ExVantoWebServiceClient::getKonular(bool Compress, bool ArsivKonu, const QString& obj1x) {
    using ExVantoSoapXml::boolText;
    return call(QStringLiteral("getKonular"),
                {{QStringLiteral("_Compress"), boolText(Compress)},
                 {QStringLiteral("_ArsivKonu"), boolText(ArsivKonu)},
                 {QStringLiteral("obj1x"), obj1x}},
                ExVantoSoapXml::parseStringResponse);
}

QString ExVantoWebServiceClient::getSubeler(bool isCompress, const QString& obj1x) {
    return call(QStringLiteral("getSubeler"),
                {{QStringLiteral("isCompress"), ExVantoSoapXml::boolText(isCompress)},
                 {QStringLiteral("obj1x"), obj1x}},
                ExVantoSoapXml::parseStringResponse);
}

barcodeMargin ExVantoWebServiceClient::getBarcodeSettings(int p1) {
    return call(QStringLiteral("getBarcodeSettings"), {{QStringLiteral("p1"), QString::number(p1)}},
                ExVantoSoapXml::parseBarcodeMarginResponse);
}

QStringList ExVantoWebServiceClient::generateBarcode(int p1, const QString& p2, int p3) {
    return call(QStringLiteral("generateBarcode"),
                {{QStringLiteral("p1"), QString::number(p1)},
                 {QStringLiteral("p2"), p2},
                 {QStringLiteral("p3"), QString::number(p3)}},
                ExVantoSoapXml::parseArrayOfStringResponse);
}

std::unique_ptr<ExVantoWebServiceClient> ExVantoWebServiceClient::fromSettings(const IniFile& ini) {
    const QString section = QString::fromLatin1(kSettingsSection);
    return std::make_unique<ExVantoWebServiceClient>(
        QUrl(ini.readString(section, QStringLiteral("adres"))),
        ini.readString(section, QStringLiteral("namespace"), QString::fromLatin1(kDefaultNamespace)));
}
