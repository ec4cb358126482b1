// The document module: number service requests and answers, records, navigation.
#include "common/IniFile.h"
#include "docmodule/ExVantoWebService.h"
#include "docmodule/NumberService.h"
#include "docmodule/ui/Tvanto_bar.h"
#include "support/AppFixture.h"
#include "support/HttpStub.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
QStringList numbers(RecordTable& t) {
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.rowAt(r).NM;
    return out;
}
} // namespace

class TestDocModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void oneNumber_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("message"); // start of the message; empty: none
        QTest::newRow("leading zeros kept")
            << 0 << 200 << QByteArray("  000123\r\n") << QStringList{"000123"} << "";
        QTest::newRow("zero accepted") << 0 << 200 << QByteArray("0") << QStringList{"0"} << "";
        QTest::newRow("two numbers") << 0 << 200 << QByteArray("1\r\n2\r\n") << QStringList{}
                                     << "Geçersiz değer döndü: 1\r\n2\r\n";
        QTest::newRow("empty answer")
            << 0 << 200 << QByteArray(" \r\n") << QStringList{} << "Geçersiz değer döndü: ";
        QTest::newRow("minus one") << 0 << 200 << QByteArray("-1") << QStringList{}
                                   << "Beklenmeyen değer döndü: -1\r\n";
        QTest::newRow("no number") << 0 << 200 << QByteArray("ABC") << QStringList{}
                                   << "Beklenmeyen değer döndü: ABC";
        QTest::newRow("negative accepted") << 0 << 200 << QByteArray("-5") << QStringList{"-5"} << "";
        QTest::newRow("HTTP 500") << 0 << 500 << QByteArray("hata") << QStringList{} << "Hata Oluştu : ";
        QTest::newRow("connection closed") << 1 << 200 << QByteArray() << QStringList{} << "Hata Oluştu : ";
        QTest::newRow("never answers") << 2 << 200 << QByteArray() << QStringList{} << "Hata Oluştu : ";
        QTest::newRow("binary bytes")
            << 0 << 200 << QByteArray("12\0\x01", 4) << QStringList{} << "Hata Oluştu : ";
        QTest::newRow("several megabytes")
            << 0 << 200 << QByteArray(3 * 1024 * 1024, '1') << QStringList{} << "Hata Oluştu : ";
    }
    void oneNumber() {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, records);
        QFETCH(QString, message);
        HttpStub http;
        http.respond = [&](const QByteArray&) { return HttpStub::Reply{HttpStub::Mode(mode), status, body}; };
        App app;
        Tbarform& w = app.start();
        Tvanto_bar* v = w.forms().vanto_bar;
        v->web_pg = http.address();
        v->timeoutMs = 700;
        v->RzBitBtn1Click();
        // (Qt's client tries a GET once more when the server drops the connection.)
        QVERIFY(!http.targets.isEmpty());
        QCOMPARE(http.targets.first(), QStringLiteral("/vanto?@=1"));
        QCOMPARE(QSet<QString>(http.targets.begin(), http.targets.end()).size(), 1);
        QCOMPARE(numbers(w.TTAB()), records);
        QCOMPARE(v->Edit1->text(), records.value(0));
        if (message.isEmpty()) {
            QVERIFY(app.messages.shown.isEmpty());
        } else {
            QCOMPARE(app.messages.shown.size(), 1);
            QVERIFY2(app.messages.texts().first().startsWith(message),
                     qPrintable(app.messages.texts().first()));
            QCOMPARE(app.messages.shown.first().kind, Messages::Kind::Plain);
            if (message.startsWith("Hata"))
                QVERIFY(app.messages.texts().first().startsWith("Hata Oluştu : " + http.address() + "\r\n"));
        }
        if (mode == 2) QVERIFY(app.messages.texts().first().contains("zaman aşımı"));
        if (!records.isEmpty()) QCOMPARE(w.TTAB().rowAt(0).ADET.value_or(0), 1.0);
    }

    void series_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("lines that are no positive number skipped")
            << "3" << QByteArray("1001\r\n\r\nABC\r\n1002\r\n") << QStringList{"/vanto?@=3"}
            << QStringList{"1001", "1002"} << QStringList{};
        QTest::newRow("count as typed")
            << "05" << QByteArray("7") << QStringList{"/vanto?@=05"} << QStringList{"7"} << QStringList{};
        QTest::newRow("zero") << "0" << QByteArray() << QStringList{} << QStringList{}
                              << QStringList{"Geçerli bir değer giriniz !"};
        QTest::newRow("letters") << "beş" << QByteArray() << QStringList{} << QStringList{}
                                 << QStringList{"Geçerli bir değer giriniz !"};
        QTest::newRow("empty answer") << "2" << QByteArray("\r\n") << QStringList{"/vanto?@=2"}
                                      << QStringList{} << QStringList{"Geçersiz değer döndü: "};
    }
    void series() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, records);
        QFETCH(QStringList, messages);
        HttpStub http;
        http.respond = [&](const QByteArray&) { return HttpStub::Reply{HttpStub::Mode::Answer, 200, body}; };
        App app;
        Tbarform& w = app.start();
        Tvanto_bar* v = w.forms().vanto_bar;
        v->web_pg = http.address();
        QString title;
        app.modal.scripts.push_back([&](QDialog& d) {
            auto& ask = dynamic_cast<QInputDialog&>(d);
            title = ask.windowTitle() + "|" + ask.labelText();
            ask.setTextValue(typed);
            return QDialog::Accepted;
        });
        v->RzBitBtn2Click();
        QCOMPARE(title, QStringLiteral("Seri Barkod Üretimi|Kaç adet numara üretmek istiyorsunu?"));
        QCOMPARE(http.targets, targets);
        QCOMPARE(numbers(w.TTAB()), records);
        QCOMPARE(app.messages.texts(), messages);
        QCOMPARE(v->Edit1->text(), QString());
    }

    void navigationAndPrinting() {
        HttpStub http;
        http.respond = [](const QByteArray&) {
            return HttpStub::Reply{HttpStub::Mode::Answer, 200, "8690000000005"};
        };
        App app("[genel]\r\nrapor_turu=8\r\n_httpx=http://127.0.0.1:1/yok\r\n");
        writeFile(app.dir.file("rapx.rtm"), "x");
        Tbarform& w = app.start();
        Tvanto_bar* v = w.forms().vanto_bar;
        v->formShow();
        QCOMPARE(v->web_pg, QStringLiteral("http://127.0.0.1:1/yok")); // from "genel"/_httpx
        v->navigate(0);
        QCOMPARE(v->Edit1->text(), QString()); // an empty data file
        v->web_pg = http.address();
        v->CheckBox1->setChecked(true);
        v->RzBitBtn1Click();
        QCOMPARE(app.output.runs.size(), 1); // printed at once
        QVERIFY(!app.output.runs.first().preview);
        app.addRecord("2");
        v->navigate(0);
        QCOMPARE(v->Edit1->text(), QStringLiteral("8690000000005"));
        v->navigate(3);
        QCOMPARE(v->Edit1->text(), QStringLiteral("2"));
        v->navigate(2); // past the end stays on the last
        QCOMPARE(v->Edit1->text(), QStringLiteral("2"));
        v->RzBitBtn7->click(); // preview of the active record
        QCOMPARE(app.output.runs.size(), 2);
        QVERIFY(app.output.runs.last().preview);
        QCOMPARE(app.output.runs.last().job.rows.front().NM, QStringLiteral("2"));
    }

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

    void normalising() {
        QCOMPARE(NumberService::normalise("\r\n 1\n\n2 \r"), (QStringList{"1", "", "2"}));
        QCOMPARE(NumberService::normalise(""), QStringList{});
        QVERIFY(!NumberService::parseInteger(" 1"));
        QVERIFY(!NumberService::parseInteger("9223372036854775808"));
        QCOMPARE(NumberService::parseInteger("-9223372036854775808").value_or(0),
                 std::numeric_limits<qint64>::min());
    }
};

QTEST_MAIN(TestDocModule)
#include "test_docmodule.moc"
