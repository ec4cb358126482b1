// The two numerator dialogs and their runs from the main window.
#include "common/IniFile.h"
#include "numbering/ui/Tean_x_numarator.h"
#include "numbering/ui/Tnumfrom.h"
#include "printing/Barcode.h"
#include "records/ui/RecordGrid.h"
#include "support/AppFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

class TestNumberingWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void sequentialRun_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("usePicture");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("descriptionIsNumber");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("descriptions");
        QTest::newRow("plain with a common text")
            << 1 << 3 << false << "0000" << false << QStringList{"1", "2", "3"} << QStringList{"T", "T", "T"};
        QTest::newRow("picture, description is the number")
            << 8 << 12 << true << "0000" << true << QStringList{"0008", "0009", "0010", "0011", "0012"}
            << QStringList{"0008", "0009", "0010", "0011", "0012"};
        QTest::newRow("negative with picture")
            << -2 << 1 << true << "0000" << false << QStringList{"-0002", "-0001", "0000", "0001"}
            << QStringList{"T", "T", "T", "T"};
        QTest::newRow("empty picture: plain numbers")
            << 1 << 3 << true << "" << false << QStringList{"1", "2", "3"} << QStringList{"T", "T", "T"};
    }
    void sequentialRun() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, usePicture);
        QFETCH(QString, picture);
        QFETCH(bool, descriptionIsNumber);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, descriptions);
        App app;
        Tbarform& w = app.start();
        app.modal.scripts.push_back([&](QDialog& d) {
            auto& f = dynamic_cast<Tnumfrom&>(d);
            f.e1->setValue(start);
            f.e2->setValue(end);
            f.e3->setText("T");
            f.CheckBox2->setChecked(usePicture);
            f.Edit1->setText(picture);
            f.CheckBox1->setChecked(descriptionIsNumber);
            f.RzBitBtn1->click();
            return ScriptedModal::kDialogResult;
        });
        w.Numararet1Click();
        QCOMPARE(column(w.TTAB(), Field::NM), numbers);
        QCOMPARE(column(w.TTAB(), Field::TN), descriptions);
        QCOMPARE(w.TTAB().currentRow(), numbers.size() - 1); // the last one appended
        QCOMPARE(w.TTAB().rowAt(0).ADET.value_or(0), 1.0);   // post rules applied
        QVERIFY(!w.pb1->isVisibleTo(&w));
        QVERIFY(w.grid()->isVisibleTo(&w));
        QCOMPARE(w.pb1->value(), numbers.size());
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : %1").arg(numbers.size()));
    }

    void sequentialRangeIsChecked() {
        App app;
        Tbarform& w = app.start();
        for (auto [start, end] : {std::pair{5, 5}, std::pair{10, 3}}) {
            app.modal.scripts.push_back([start = start, end = end](QDialog& d) {
                auto& f = dynamic_cast<Tnumfrom&>(d);
                f.e1->setValue(start);
                f.e2->setValue(end);
                f.RzBitBtn1->click(); // refused: the dialog stays open
                return ScriptedModal::kDialogResult;
            });
            w.Numararet1Click();
        }
        QCOMPARE(app.messages.texts(), QStringList(2, "\r\nBAŞLANGIÇ VE BİTİŞ NUMARALARI UYGUN DEĞİL."));
        QCOMPARE(w.TTAB().recordCount(), 0);
        w.forms().numfrom->RzBitBtn3->click();
        QCOMPARE(app.messages.texts().last(), Tnumfrom::kHelpText);
        QVERIFY(app.messages.texts().last().startsWith("Kullanımı:\r\n0000 formatının sonucu"));
    }

    // More than a million numbers: asked first; "Hayır" generates nothing.
    void longSequentialRunIsAsked() {
        App app;
        Tbarform& w = app.start();
        app.modal.scripts.push_back([](QDialog& d) {
            auto& f = dynamic_cast<Tnumfrom&>(d);
            f.e1->setValue(0);
            f.e2->setValue(1000000);
            f.RzBitBtn1->click();
            return ScriptedModal::kDialogResult;
        });
        app.messages.answers.push_back(Messages::No);
        w.Numararet1Click();
        QCOMPARE(app.messages.shown.size(), 1);
        QCOMPARE(app.messages.shown[0].kind, Messages::Kind::Confirmation);
        QCOMPARE(app.messages.shown[0].buttons, int(Messages::Yes | Messages::No));
        QVERIFY2(app.messages.shown[0].text.contains("1.000.001 numara"),
                 qPrintable(app.messages.shown[0].text));
        QCOMPARE(w.TTAB().recordCount(), 0);
        QVERIFY(w.grid()->isVisibleTo(&w));
    }

    void eanRun_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("warning");
        QTest::newRow("normal") << 1 << 3 << false << QStringList{"00000024", "00000031", "00000048"} << "";
        QTest::newRow("last that fits") << 9999998 << 1 << false << QStringList{"99999995"} << "";
        QTest::newRow("overflow")
            << 9999999 << 1 << false << QStringList{}
            << "Değer taşması. Sonuç değer \"9 999 999\" değerini geçemez ! (EAN 8 Şartı)";
        QTest::newRow("fixed prefix") << 2512 << 1 << true << QStringList{"00251211"} << "";
        QTest::newRow("fixed prefix too long") << 1234567 << 1 << true << QStringList{} << "12345671";
    }
    void eanRun() {
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(bool, fixed);
        QFETCH(QStringList, codes);
        QFETCH(QString, warning);
        App app;
        Tbarform& w = app.start();
        app.modal.scripts.push_back([&](QDialog& d) {
            auto& f = dynamic_cast<Tean_x_numarator&>(d);
            f.e1->setValue(start);
            f.e2->setValue(count);
            f.chk1x->setChecked(fixed);
            f.RzBitBtn1->click();
            return ScriptedModal::kDialogResult;
        });
        w.EAN8Numararet1Click();
        QCOMPARE(column(w.TTAB(), Field::NM), codes);
        if (!codes.isEmpty()) {
            QCOMPARE(w.TTAB().currentRow(), 0);
            QCOMPARE(w.TTAB().rowAt(0).TN, QString());
        }
        if (warning.isEmpty())
            QVERIFY(app.messages.shown.isEmpty());
        else
            QVERIFY2(app.messages.texts().value(0).contains(warning),
                     qPrintable(app.messages.texts().value(0)));
    }

    void eanEntriesAreKeptOnEveryClose() {
        App app;
        Tbarform& w = app.start();
        Tean_x_numarator* f = w.forms().ean_x_numarator;
        int fromDate = 0;
        app.modal.scripts.push_back([&fromDate](QDialog& d) {
            auto& f = dynamic_cast<Tean_x_numarator&>(d);
            f.Button1Click(QDate(2024, 3, 5));
            fromDate = f.e1->value();
            f.e2->setValue(7);
            f.RzBitBtn2->click(); // cancelled, yet remembered
            return ScriptedModal::kDialogResult;
        });
        w.EAN8Numararet1Click();
        QCOMPARE(fromDate, 503);
        QCOMPARE(w.TTAB().recordCount(), 0);
        const IniFile ini(app.dir.file("barkod_ayarlar.ini"));
        QCOMPARE(ini.readInteger("eanx", "e1", 0), 503);
        QCOMPARE(ini.readInteger("eanx", "e2", 0), 7);
        QCOMPARE(ini.readInteger("eanx", "chk1x", 9), 0);
        f->e1->setValue(1);
        f->formShow(); // read back on show
        QCOMPARE(f->e1->value(), 503);
        app.modal.scripts.push_back([](QDialog& d) {
            auto& f = dynamic_cast<Tean_x_numarator&>(d);
            f.e2->setValue(1);
            f.RzBitBtn1->click();
            return ScriptedModal::kDialogResult;
        });
        w.EAN8Numararet1Click();
        QCOMPARE(column(w.TTAB(), Field::NM), QStringList{"00005043"});
    }
};

QTEST_MAIN(TestNumberingWindows)
#include "test_numbering_windows.moc"
