// The document module's services: number answers as records, the document service settings.
#include "common/IniFile.h"
#include "docmodule/ExVantoWebService.h"
#include "docmodule/NumberService.h"
#include "support/HttpStub.h"
#include "support/TestSupport.h"

#include <QtTest>

class TestDocModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void documentServiceFromSettings() {
        TempProgramFolder dir;
        IniFile ini(dir.file("barkod_ayarlar.ini"));
        QCOMPARE(ExVantoWebServiceClient::fromSettings(ini)->serviceNamespace(), QStringLiteral("http://tempuri.org/"));
        ini.writeValues("belge_servisi", {{"adres", "http://belge-sunucu/ExVantoWebService.asmx"},
                                          {"namespace", "http://vanto.example/"}});
        const auto client = ExVantoWebServiceClient::fromSettings(ini);
        QCOMPARE(client->endpoint(), QUrl("http://belge-sunucu/ExVantoWebService.asmx"));
        QCOMPARE(client->serviceNamespace(), QStringLiteral("http://vanto.example/"));
    }

    void aSeriesOfAHundredThousandNumbers() {
        QByteArray body;
        for (qint64 n = 0; n < 100000; ++n)
            body += QByteArray::number(8690000000000LL + n) + "\r\n";
        HttpStub http;
        http.respond = [&](const QByteArray&) { return HttpStub::Reply{HttpStub::Mode::Answer, 200, body}; };
        NumberService service(http.address());
        const std::optional<QString> answer = service.get("100000");
        QVERIFY(answer);
        const QStringList lines = NumberService::normalise(*answer);
        QCOMPARE(lines.size(), 100000);
        QCOMPARE(lines.last(), QStringLiteral("8690000099999"));
    }

    void normalising() {
        QCOMPARE(NumberService::normalise("\r\n 1\n\n2 \r"), (QStringList{"1", "", "2"}));
        QCOMPARE(NumberService::normalise(""), QStringList{});
        QVERIFY(!NumberService::parseInteger(" 1"));
        QVERIFY(!NumberService::parseInteger("9223372036854775808"));
        QCOMPARE(NumberService::parseInteger("-9223372036854775808").value_or(0),
                 std::numeric_limits<qint64>::min());
    }

    void seriesLinesBecomeRecords() {
        TempProgramFolder dir;
        RecordTable t;
        openDefaultFile(t, dir);
        const QStringList lines{" 12\t", "0", "-3", "12a", "", "9223372036854775807", "9223372036854775808", "13"};
        QCOMPARE(NumberService::appendSeries(t, lines), 3);
        QCOMPARE(column(t, Field::NM), (QStringList{"12", "9223372036854775807", "13"}));
    }
};

QTEST_MAIN(TestDocModule)
#include "test_docmodule.moc"
