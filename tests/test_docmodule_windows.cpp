// The document module's window: number requests and answers, records, navigation.
#include "common/IniFile.h"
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

class TestDocModuleWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // Every request goes out exactly once, whatever the server does with the connection.
    void oneNumber_data() {
        QTest::addColumn<int>("mode"); // HttpStub::Mode
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("message"); // start of the message; empty: none
        QTest::addColumn<QString>("reason");  // part of a failure's text
        const auto row = [](const char* name, HttpStub::Mode mode, int status, const QByteArray& body,
                            const QStringList& records, const QString& message = {},
                            const QString& reason = {}) {
            QTest::newRow(name) << int(mode) << status << body << records << message << reason;
        };
        using M = HttpStub::Mode;
        const QString failed = QStringLiteral("Hata Oluştu : ");
        row("leading zeros kept", M::Answer, 200, "  000123\r\n", {"000123"});
        row("zero accepted", M::Answer, 200, "0", {"0"});
        row("two numbers", M::Answer, 200, "1\r\n2\r\n", {}, "Geçersiz değer döndü: 1\r\n2\r\n");
        row("empty answer", M::Answer, 200, " \r\n", {}, "Geçersiz değer döndü: ");
        row("minus one", M::Answer, 200, "-1", {}, "Beklenmeyen değer döndü: -1\r\n");
        row("no number", M::Answer, 200, "ABC", {}, "Beklenmeyen değer döndü: ABC");
        row("negative accepted", M::Answer, 200, "-5", {"-5"});
        row("control bytes at the ends trimmed", M::Answer, 200, QByteArray("\x01\x1f 12\0\x01\r\n", 9),
            {"12"});
        row("control byte inside the number", M::Answer, 200, QByteArray("1\0002", 3), {}, failed,
            "metin değil");
        row("HTTP 500", M::Answer, 500, "hata", {}, failed, "HTTP 500 Internal Server Error");
        row("connection dropped after the request", M::Close, 200, {}, {}, failed, "bağlantıyı kapattı");
        row("answer cut short", M::Cut, 200, "123", {}, failed,
            "Bağlantı koptu: sunucunun cevabı yarıda kaldı (103 bayttan 3");
        row("never answers", M::Silent, 200, {}, {}, failed, "zaman aşımı");
        row("chunked answer", M::Chunked, 200, " 000777\r\n", {"000777"});
        row("connection left open", M::KeepOpen, 200, "42", {"42"});
        row("over the answer limit", M::Answer, 200, QByteArray(NumberService::kMaxAnswerBytes + 1, '1'), {},
            failed, "çok büyük");
    }
    void oneNumber() {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, records);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        HttpStub http;
        http.respond = [&](const QByteArray&) { return HttpStub::Reply{HttpStub::Mode(mode), status, body}; };
        App app;
        Tbarform& w = app.start();
        Tvanto_bar* v = w.forms().vanto_bar;
        v->web_pg = http.address();
        v->timeoutMs = 700;
        v->RzBitBtn1Click();
        QCOMPARE(http.targets, QStringList{"/vanto?@=1"}); // sent once, never again
        QCOMPARE(numbers(w.TTAB()), records);
        QCOMPARE(v->Edit1->text(), records.value(0));
        if (message.isEmpty()) {
            QCOMPARE(app.messages.texts(), QStringList());
        } else {
            QCOMPARE(app.messages.shown.size(), 1);
            QVERIFY2(app.messages.texts().first().startsWith(message),
                     qPrintable(app.messages.texts().first()));
            QCOMPARE(app.messages.shown.first().kind, Messages::Kind::Plain);
            if (message.startsWith("Hata"))
                QVERIFY(app.messages.texts().first().startsWith("Hata Oluştu : " + http.address() + "\r\n"));
            QVERIFY2(app.messages.texts().first().contains(reason), qPrintable(app.messages.texts().first()));
        }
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
        QTest::newRow("control bytes around lines trimmed")
            << "3"
            << QByteArray("\0021001\0\r\n\t1002\x1f\r\n\x01\r\n", 19)
            << QStringList{"/vanto?@=3"} << QStringList{"1001", "1002"} << QStringList{};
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
};

QTEST_MAIN(TestDocModuleWindows)
#include "test_docmodule_windows.moc"
