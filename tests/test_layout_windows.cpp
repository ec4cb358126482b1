// The settings page and the layout-file commands of the main window.
#include "common/AppError.h"
#include "common/IniFile.h"
#include "common/ui/NumberEdit.h"
#include "layout/LayoutFileStore.h"
#include "layout/LayoutSettings.h"
#include "layout/ui/SettingsPage.h"
#include "layout/ui/SettingsWidgets.h"
#include "records/ui/RecordGrid.h"
#include "support/AppFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>
#include <QtTest>

namespace {

// Every setting away from both its initial value and its missing-key default.
LayoutSettings unusual() {
    LayoutSettings s;
    s.marginTop = 3;
    s.marginBottom = 4;
    s.marginLeft = -2;
    s.marginRight = 7;
    s.orientation = 1;
    s.columnTraversal = 1;
    s.humanReadable = false;
    s.stampTN = true;
    s.stampTN2 = true;
    s.dateTimePattern = QStringLiteral("dd.mm.yy Saat hh:nn");
    s.domesticByOrigin = false;
    s.extraShown = true;
    s.gridRowLines = 5;
    s.gridCellSelection = false;
    s.dnoToDn = true;
    s.labelHeight = 26.5;
    s.labelWidth = 48.25;
    s.barcodeTop = 1.5;
    s.barcodeLeft = 2.125;
    s.barcodeHeight = 12.75;
    s.barcodeWidth = 44.4;
    s.barWidthChoice = 3;
    s.paper = 10;
    s.rotation = 2;
    for (int i = 0; i < 4; ++i)
        s.descriptions[size_t(i)] = {true, 7.0 + i, 10.5 + i, 1.25 + i, 3.5 + i, 30.125 + i};
    s.line3StruckThrough = true;
    s.extraText = QStringLiteral("İndirim %20\r\nŞok fiyat");
    s.extraLeft = 1.5;
    s.extraTop = 2.5;
    s.extraHeight = 3.5;
    s.extraWidth = 40.75;
    s.extraFontSize = 9.5;
    s.extraAlignment = 2;
    s.extraFontName = QStringLiteral("Çizgi Sans");
    s.extraBold = true;
    s.logoLeft = 1;
    s.logoTop = 2;
    s.logoHeight = 52;
    s.logoWidth = 93;
    s.domesticLogoLeft = 5;
    s.domesticLogoTop = 6;
    s.domesticLogoHeight = 21;
    s.domesticLogoWidth = 50;
    return s;
}

} // namespace

class TestLayoutWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void initialValuesWithoutALayoutFile() {
        App app;
        Tbarform& w = app.start();
        const LayoutSettings& s = w.settingsPage()->settings();
        LayoutSettings initial;
        initial.reportType = 1; // from "genel" at start
        QCOMPARE(s, initial);   // the page shows exactly the initial values
        QCOMPARE(s.labelHeight, 0.0);
        QCOMPARE(s.paper, -1);
        QCOMPARE(s.extraText, QStringLiteral("ek_metin"));
        QCOMPARE(s.dateTimePattern, QString());
        QCOMPARE(w.settingsPage()->pgtp->currentText(), QString());
        QCOMPARE(w.panelText(1), QString());
    }

    void startUpLoadsTheActiveLayoutFile() {
        App app("[genel]\r\naktif_dosya=raf.ini\r\n");
        writeFile(app.dir.file("raf.ini"),
                  "[AYARLAR]\r\nbilgilerxxx=30,5\r\norientationx=1\r\nrColumnTraversal=1\r\n"
                  "veriSatirX=3\r\nchkHucreSecimli=1\r\nek_metin=a\\rb\\sc\r\n");
        Tbarform& w = app.start();
        SettingsPage* p = w.settingsPage();
        QCOMPARE(w.yapilandirma_fl, QStringLiteral("raf.ini"));
        QCOMPARE(w.panelText(1), QStringLiteral("Ayar Dosyası: raf.ini"));
        QCOMPARE(p->etiket_yukseklik->text(), QStringLiteral("30,5"));
        QCOMPARE(p->settings().labelHeight, 30.5);
        QCOMPARE(p->ek_metin->toPlainText(), QStringLiteral("a\nb c"));
        QCOMPARE(p->settings().extraText, QStringLiteral("a\r\nb c"));
        QCOMPARE(w.grid()->rowLines(), 3);
        QVERIFY(w.grid()->cellSelection());
        QVERIFY(p->imgYatay->isVisibleTo(p) && !p->imgDikey->isVisibleTo(p));
        QVERIFY(p->imgSoldanSaga->isVisibleTo(p) && !p->imgYukaridanAsagiya->isVisibleTo(p));
    }

    // aktif_dosya naming a file outside the program folder: the start uses
    // barkod_ayarlar.ini, and "Ayarları Kaydet" writes there, not outside.
    void activeFileOutsideTheProgramFolderIsNotUsed_data() {
        // %1: the name of a folder beside the program folder, %3 its path; %2 the program folder.
        QTest::addColumn<QString>("name");     // aktif_dosya
        QTest::addColumn<QString>("location"); // where that file lies
        QTest::newRow("parent folder") << "../%1/dis.ini"
                                       << "%2../%1/dis.ini";
        QTest::newRow("parent folder, Windows separators") << "..\\dis.ini"
                                                           << "%2..\\dis.ini";
        QTest::newRow("subfolder") << "alt/ic.ini"
                                   << "%2alt/ic.ini";
        QTest::newRow("absolute path") << "%3/dis.ini"
                                       << "%3/dis.ini";
    }
    void activeFileOutsideTheProgramFolderIsNotUsed() {
        QFETCH(QString, name);
        QFETCH(QString, location);
        QTemporaryDir beside;
        const QString besideName = QFileInfo(beside.path()).fileName();
        App app("[genel]\r\n");
        name.replace("%1", besideName).replace("%3", beside.path());
        location.replace("%1", besideName).replace("%2", app.dir.path()).replace("%3", beside.path());
        QVERIFY(QDir().mkpath(QFileInfo(location).absolutePath()));
        const QByteArray outside = "[AYARLAR]\r\nbilgilerxxx=77\r\n";
        writeFile(location, outside);
        IniFile(app.dir.file("barkod_ayarlar.ini")).writeString("genel", "aktif_dosya", name);

        LayoutFileStore store(app.dir.path());
        QVERIFY(!store.exists(name));
        QCOMPARE(store.load(name, LayoutSettings()).labelHeight, 26.0); // read as missing
        QVERIFY_THROWS_EXCEPTION(AppError, store.save(name, unusual()));

        Tbarform& w = app.start();
        QCOMPARE(w.yapilandirma_fl, QStringLiteral("barkod_ayarlar.ini"));
        QCOMPARE(w.panelText(1), QStringLiteral("Ayar Dosyası: barkod_ayarlar.ini"));
        QCOMPARE(w.settingsPage()->settings().labelHeight, 26.0);
        w.RzBitBtn17Click();
        QCOMPARE(readFile(location), outside);
        QVERIFY(IniFile(app.dir.file("barkod_ayarlar.ini")).hasKey("AYARLAR", "bilgilerxxx"));
    }

    void editedValuesTakeEffectAtOnce() {
        App app;
        Tbarform& w = app.start();
        SettingsPage* p = w.settingsPage();
        p->RzSpinEdit2->setText(QStringLiteral("12,5"));
        Q_EMIT p->RzSpinEdit2->textEdited(p->RzSpinEdit2->text());
        QCOMPARE(p->settings().barcodeWidth, 12.5);
        p->RzSpinEdit2->setText(QStringLiteral("abc"));
        Q_EMIT p->RzSpinEdit2->textEdited(p->RzSpinEdit2->text());
        QCOMPARE(p->settings().barcodeWidth, 0.0); // no number counts as 0
        p->ek_metin->setPlainText(QStringLiteral("x\ny"));
        QCOMPARE(p->settings().extraText, QStringLiteral("x\r\ny"));
        p->SpeedButton2->click();
        p->SpeedButton1->click();
        QCOMPARE(p->settings().logoHeight, 52);
        QCOMPARE(p->settings().logoWidth, 93);
        QCOMPARE(p->settings().domesticLogoHeight, 21);
        QCOMPARE(p->settings().domesticLogoWidth, 50);
        p->orientationx->item(1)->click();
        QVERIFY(p->imgYatay->isVisibleTo(p) && !p->imgDikey->isVisibleTo(p));
    }

    void saveCommandWarnsAboutAWideBarcode() {
        App app;
        Tbarform& w = app.start();
        LayoutSettings s = w.settingsPage()->settings();
        s.labelWidth = 40;
        s.barcodeWidth = 45;
        w.settingsPage()->setSettings(s);
        w.RzBitBtn17Click();
        QCOMPARE(
            app.messages.texts(),
            QStringList{
                "\r\nBarkod genişliği, Etiken genişliğinden büyük.\r\n* Kayıt işlemine devam edilecek."});
        QCOMPARE(app.messages.shown.first().caption, QStringLiteral("Dikkat"));
        QCOMPARE(app.messages.shown.first().kind, Messages::Kind::Information);
        QCOMPARE(IniFile(app.dir.file("barkod_ayarlar.ini")).readFloat("AYARLAR", "RzSpinEdit2", 0), 45.0);
    }

    void saveAsCommand_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("active");
        const QString ask = QStringLiteral(
            "\r\nAyar dosyanız kayıt edildi.\r\n\r\nBu dosyayı varsayılan yapmak istermisiniz?");
        const QString done = QStringLiteral("\r\nKayıt yapıldı.");
        QTest::newRow("main settings file refused")
            << "BARKOD_Ayarlar.INI" << 0 << QStringList{"\r\nGeçersiz dosya !"} << "barkod_ayarlar.ini";
        QTest::newRow("saved, made default")
            << "yeni.ini" << int(Messages::Yes) << QStringList{ask, done} << "yeni.ini";
        QTest::newRow("saved, not default")
            << "yeni.ini" << int(Messages::No) << QStringList{ask, done} << "barkod_ayarlar.ini";
        QTest::newRow("cancelled") << "" << 0 << QStringList{} << "barkod_ayarlar.ini";
    }
    void saveAsCommand() {
        QFETCH(QString, chosen);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(QString, active);
        App app;
        Tbarform& w = app.start();
        app.files.answers.push_back(chosen.isEmpty() ? QString() : app.dir.file(chosen));
        if (answer) app.messages.answers.push_back(Messages::Button(answer));
        w.RzBitBtn3Click();
        QCOMPARE(app.files.shown.first().objectName, QStringLiteral("ayar_kaydet"));
        QCOMPARE(app.files.shown.first().directory, app.dir.path());
        QCOMPARE(app.files.shown.first().filter, QStringLiteral("Yapılandırma Dosyaları (*.ini)"));
        QCOMPARE(app.messages.texts(), messages);
        QCOMPARE(w.yapilandirma_fl, active);
        const IniFile main(app.dir.file("barkod_ayarlar.ini"));
        QCOMPARE(main.readString("genel", "aktif_dosya"), answer == Messages::Yes ? active : QString());
        QCOMPARE(QFileInfo::exists(app.dir.file("yeni.ini")), chosen == "yeni.ini");
        QVERIFY(!QFileInfo::exists(app.dir.file("barkod_ayarlar.ini")) ||
                main.sections() == QStringList{"genel"});
        if (answer == Messages::Yes) QCOMPARE(w.panelText(1), QStringLiteral("Ayar Dosyası: yeni.ini"));
    }

    void loadCommandReadsFromTheProgramFolder() {
        App app;
        Tbarform& w = app.start();
        QTemporaryDir elsewhere;
        writeFile(elsewhere.path() + "/dis.ini", "[AYARLAR]\r\nbilgilerxxx=77\r\n");
        app.files.answers.push_back(elsewhere.path() + "/dis.ini");
        w.RzBitBtn12Click();
        QCOMPARE(app.files.shown.first().objectName, QStringLiteral("ayar_ac"));
        QCOMPARE(w.yapilandirma_fl, QStringLiteral("dis.ini"));
        QCOMPARE(w.panelText(1), QStringLiteral("Ayar Dosyası: dis.ini"));
        // No such file in the program folder: missing-key defaults.
        QCOMPARE(w.settingsPage()->settings().labelHeight, 26.0);
        QCOMPARE(IniFile(app.dir.file("barkod_ayarlar.ini")).readString("genel", "aktif_dosya"),
                 QStringLiteral("dis.ini"));
        // A later save writes a new file of that name in the program folder.
        w.RzBitBtn17Click();
        QVERIFY(QFileInfo::exists(app.dir.file("dis.ini")));

        app.files.answers.push_back(app.dir.file("barkod_ayarlar.ini"));
        w.RzBitBtn12Click();
        QCOMPARE(app.messages.texts().last(), QStringLiteral("\r\nGeçersiz dosya !"));
        QCOMPARE(w.yapilandirma_fl, QStringLiteral("dis.ini"));
    }

    void cancelChangesReloads() {
        App app("[AYARLAR]\r\nColumnWidthx=50\r\n");
        Tbarform& w = app.start();
        LayoutSettings s = w.settingsPage()->settings();
        s.labelWidth = 70;
        w.settingsPage()->setSettings(s);
        w.RzBitBtn18Click();
        QCOMPARE(w.settingsPage()->settings().labelWidth, 50.0);
    }

    void numberBoxes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal") << int(NumberEdit::Kind::Decimal) << 2.879 << "2,879";
        QTest::newRow("thousands") << int(NumberEdit::Kind::Decimal) << 1234.5 << "1.234,5";
        QTest::newRow("six decimals at most") << int(NumberEdit::Kind::Decimal) << 0.12345678 << "0,123457";
        QTest::newRow("whole") << int(NumberEdit::Kind::Whole) << 12.0 << "12";
        QTest::newRow("negative") << int(NumberEdit::Kind::Decimal) << -3.5 << "-3,5";
    }
    void numberBoxes() {
        QFETCH(int, kind);
        QFETCH(double, value);
        QFETCH(QString, shown);
        const auto k = NumberEdit::Kind(kind);
        QCOMPARE(NumberEdit::format(value, k), shown);
        QCOMPARE(NumberEdit::parse(shown, k), k == NumberEdit::Kind::Whole
                                                  ? value
                                                  : QString(shown).remove('.').replace(',', '.').toDouble());
        QCOMPARE(NumberEdit::parse(QString(), k), 0.0);
    }

    // The font-size boxes hold whole points, as the print run uses them: a
    // size written with decimals shows rounded to the even neighbour, a
    // decimal separator cannot be typed, and the layout file keeps its keys.
    void fontSizeBoxesShowWholePoints_data() {
        QTest::addColumn<QString>("name");
        for (const char* n :
             {"RzSpinEdit5", "RzSpinEdit5_2", "tn3_RzSpinEdit5", "tn4_RzSpinEdit5_2", "ek_yazi_boyut"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void fontSizeBoxesShowWholePoints() {
        QFETCH(QString, name);
        App app(QStringLiteral("[AYARLAR]\r\n%1=9,5\r\n").arg(name).toLatin1());
        Tbarform& w = app.start();
        auto* box = w.settingsPage()->findChild<NumberEdit*>(name);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("10"));
        QString typed = QStringLiteral("7,5");
        int cursor = int(typed.size());
        QCOMPARE(box->validator()->validate(typed, cursor), QValidator::Invalid);
        box->setText(QStringLiteral("12"));
        Q_EMIT box->textEdited(box->text());
        w.RzBitBtn17Click();
        QCOMPARE(IniFile(app.dir.file("barkod_ayarlar.ini")).readString("AYARLAR", name),
                 QStringLiteral("12"));
    }
};

QTEST_MAIN(TestLayoutWindows)
#include "test_layout_windows.moc"
