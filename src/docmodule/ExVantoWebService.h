#pragma once

// Client of the document server's ExVanto web service (SOAP 1.2, document/literal
// wrapped). Member and enumerator names drop the wire names' leading underscore
// (names like _BarText_Bold are reserved in C++); the wire name is "_" + member.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>
#include <memory>

class IniFile;
#include <optional>
#include <utility>

class QNetworkAccessManager;

// A member that may be left out of the XML: set() marks it for sending, and a
// member missing from a received message keeps specified clear.
template <class T> struct SoapOptional {
    T value{};
    bool specified = false;

    void set(T v) {
        value = std::move(v);
        specified = true;
    }
    void clear() {
        value = T{};
        specified = false;
    }
};

// Sent by name: "_Ex_None", "_Ex_Error", ...
enum class ExWebReturnType { Ex_None = 0, Ex_Error = 1, Ex_Warning = 2, Ex_Info = 3, Ex_NoProblem = 4 };

struct ExWebservReturn {
    int returnCode = 0;
    SoapOptional<QString> returnText;
    SoapOptional<QString> returnVariable1;
    ExWebReturnType returnType = ExWebReturnType::Ex_None;
};

// Label geometry the document server keeps per form (members in wire order).
struct barcodeMargin {
    int top_margin = 0;
    int left_margin = 0;
    int height = 0;
    int width = 0;
    int bar_top = 0;
    int bar_left = 0;
    int bar_height = 0;
    int bar_width = 0;
    int bar_column_space = 0;
    int bar_row_space = 0;
    bool showBarText = false;
    SoapOptional<QString> BarText_FontName;
    int BarText_FontSize = 0;
    qint16 BarText_Position = 0;
    bool BarText_Bold = false;
    bool showExtraText = false;
    SoapOptional<QString> ExtraText;
    int ExtraText_left = 0;
    int ExtraText_top = 0;
    int ExtraText_height = 0;
    int ExtraText_width = 0;
    SoapOptional<QString> ExtraText_FontName;
    int ExtraText_FontSize = 0;
    SoapOptional<QString> prmt_sistemtarihi;
    SoapOptional<QString> prmt_sistemsaati;
    SoapOptional<QString> prmt_evraktarihi;
    SoapOptional<QString> prmt_evraksaati;
    SoapOptional<QString> prmt_evraknumarasi;
    SoapOptional<QString> prmt_evrakbirimno;
};

// The service's operations; every failure throws AppError with the text the user sees.
class ExVantoWebServiceSoap {
public:
    virtual ~ExVantoWebServiceSoap() = default;

    virtual QString Str2SHA256(const QString& sValue) = 0;
    virtual ExWebservReturn
    sistemDisiEvrakKayit(const QByteArray& Dosya, const QString& DosyaAdi, const QString& Barkod, int konuId,
                         const QString& konu, const QString& ilgi, const QString& gelenEvrakNo,
                         const QDateTime& gelenEvrakTarihi, const QString& neredenGeldi,
                         const QString& nereyeGidiyor, const QString& aciklama, const QString& ekler,
                         const QString& kayitErisimNo, qint16 gelisSekliId, qint16 evrakTuruId, int subeId,
                         const QString& username, const QString& userpassword, const QString& kelimeler,
                         qint16 evrakTipi, bool SeriGonderi, const QString& toUsrNm,
                         const QString& obj1x) = 0;
    virtual QString getFullUsrnm(const QString& username, const QString& obj1x) = 0;
    virtual int checkLogin(const QString& username, const QString& userpassword, const QString& obj1x) = 0;
    virtual QString getKonular(bool Compress, bool ArsivKonu, const QString& obj1x) = 0;
    virtual QString getSubeler(bool isCompress, const QString& obj1x) = 0;
    virtual barcodeMargin getBarcodeSettings(int p1) = 0;
    virtual QStringList generateBarcode(int p1, const QString& p2, int p3) = 0;
};

// The envelopes, apart from the transport so they can be checked without a server.
// Parse functions throw AppError for a fault, malformed XML or unexpected elements.
// A result the server left out (or sent as nil) reads as an empty string, list or
// default structure; an int result must be there.
namespace ExVantoSoapXml {

inline constexpr const char* kEnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";

// One parameter, already in its XML text form; secret ones are kept out of messages.
struct Param {
    QString name;
    QString text;
    bool secret = false;
};

QString soapAction(const QString& serviceNamespace, const QString& operation);
QByteArray requestEnvelope(const QString& serviceNamespace, const QString& operation,
                           const QList<Param>& params);

// xs:boolean, xs:dateTime and xs:base64Binary text.
QString boolText(bool value);
QString dateTimeText(const QDateTime& value);
QString base64Text(const QByteArray& value);
QString returnTypeName(ExWebReturnType type);

// The reason text when the message is a SOAP 1.2 fault, nothing otherwise.
std::optional<QString> faultReason(const QByteArray& xml);

QString parseStringResponse(const QByteArray& xml, const QString& serviceNamespace, const QString& operation);
int parseIntResponse(const QByteArray& xml, const QString& serviceNamespace, const QString& operation);
ExWebservReturn parseExWebservReturnResponse(const QByteArray& xml, const QString& serviceNamespace,
                                             const QString& operation);
barcodeMargin parseBarcodeMarginResponse(const QByteArray& xml, const QString& serviceNamespace,
                                         const QString& operation);
QStringList parseArrayOfStringResponse(const QByteArray& xml, const QString& serviceNamespace,
                                       const QString& operation);

} // namespace ExVantoSoapXml

// Posts each call to the service's endpoint and waits for the answer in a local
// event loop (user input excluded), so callers use it like a plain function.
class ExVantoWebServiceClient : public ExVantoWebServiceSoap {
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr qint64 kMaxResponseBytes = 16 * 1024 * 1024;
    static constexpr const char* kDefaultNamespace = "http://tempuri.org/";

    explicit ExVantoWebServiceClient(
        const QUrl& endpoint = QUrl(),
        const QString& serviceNamespace = QString::fromLatin1(kDefaultNamespace));
    ~ExVantoWebServiceClient() override;

    // Endpoint and namespace from section "belge_servisi" of barkod_ayarlar.ini
    // (keys "adres" and "namespace"; the namespace defaults as above).
    static constexpr const char* kSettingsSection = "belge_servisi";
    static std::unique_ptr<ExVantoWebServiceClient> fromSettings(const IniFile& ini);

    QUrl endpoint() const { return m_endpoint; }
    void setEndpoint(const QUrl& endpoint) { m_endpoint = endpoint; }
    QString serviceNamespace() const { return m_namespace; }
    void setServiceNamespace(const QString& serviceNamespace) { m_namespace = serviceNamespace; }
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    QString Str2SHA256(const QString& sValue) override;
    ExWebservReturn sistemDisiEvrakKayit(const QByteArray& Dosya, const QString& DosyaAdi,
                                         const QString& Barkod, int konuId, const QString& konu,
                                         const QString& ilgi, const QString& gelenEvrakNo,
                                         const QDateTime& gelenEvrakTarihi, const QString& neredenGeldi,
                                         const QString& nereyeGidiyor, const QString& aciklama,
                                         const QString& ekler, const QString& kayitErisimNo,
                                         qint16 gelisSekliId, qint16 evrakTuruId, int subeId,
                                         const QString& username, const QString& userpassword,
                                         const QString& kelimeler, qint16 evrakTipi, bool SeriGonderi,
                                         const QString& toUsrNm, const QString& obj1x) override;
    QString getFullUsrnm(const QString& username, const QString& obj1x) override;
    int checkLogin(const QString& username, const QString& userpassword, const QString& obj1x) override;
    QString getKonular(bool Compress, bool ArsivKonu, const QString& obj1x) override;
    QString getSubeler(bool isCompress, const QString& obj1x) override;
    barcodeMargin getBarcodeSettings(int p1) override;
    QStringList generateBarcode(int p1, const QString& p2, int p3) override;

private:
    template <class Parse>
    auto call(const QString& operation, const QList<ExVantoSoapXml::Param>& params, Parse parse);
    QByteArray post(const QString& operation, const QByteArray& envelope);

    QUrl m_endpoint;
    QString m_namespace;
    int m_timeoutMs = kDefaultTimeoutMs;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
