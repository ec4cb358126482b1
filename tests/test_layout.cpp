// Layout settings, layout files and the settings page.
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
    s.MarginTopx = 3;
    s.MarginBottomx = 4;
    s.MarginLeftx = -2;
    s.MarginRightx = 7;
    s.orientationx = 1;
    s.rColumnTraversal = 1;
    s.PrintHumanReadablex = false;
    s.chkototar = true;
    s.chkototar2 = true;
    s.dt_format = QStringLiteral("dd.mm.yy Saat hh:nn");
    s.chkYerliAktif = false;
    s.ek_goster = true;
    s.veriSatirX = 5;
    s.chkHucreSecimli = false;
    s.chkdno = true;
    s.etiket_yukseklik = 26.5;
    s.ColumnWidthx = 48.25;
    s.RzSpinEdit3 = 1.5;
    s.RzSpinEdit4 = 2.125;
    s.RzSpinEdit1 = 12.75;
    s.RzSpinEdit2 = 44.4;
    s.ComboBox1 = 3;
    s.pgtp = 10;
    s.nesne_yonu = 2;
    for (int i = 0; i < 4; ++i)
        s.tn[size_t(i)] = {true, 7.0 + i, 10.5 + i, 1.25 + i, 3.5 + i, 30.125 + i};
    s.tn3_uczl = true;
    s.ek_metin = QStringLiteral("İndirim %20\r\nŞok fiyat");
    s.ek_sol = 1.5;
    s.ek_ust = 2.5;
    s.ek_yukseklik = 3.5;
    s.ek_genislik = 40.75;
    s.ek_yazi_boyut = 9.5;
    s.ek_hiza = 2;
    s.ek_yazi_tip = QStringLiteral("Çizgi Sans");
    s.ek_yazi_bold = true;
    s.logo_left = 1;
    s.logo_top = 2;
    s.logo_h = 52;
    s.logo_w = 93;
    s.ym_logo_left = 5;
    s.ym_logo_top = 6;
    s.ym_logo_h = 21;
    s.ym_logo_w = 50;
    return s;
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void saveThenLoadGivesBackEveryValue_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void saveThenLoadGivesBackEveryValue() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        TempProgramFolder dir;
        const LayoutSettings s = unusual();
        LayoutFileStore store(dir.path());
        store.save(QStringLiteral("etiket.ini"), s);
        QCOMPARE(IniFile(dir.file("etiket.ini")).readString("AYARLAR", "bilgilerxxx"),
                 locale.language() == QLocale::Turkish ? QStringLiteral("26,5") : QStringLiteral("26.5"));
        QCOMPARE(LayoutFile::saveValues(s).size(), 66);
        const LayoutSettings back = store.load(QStringLiteral("etiket.ini"), LayoutSettings());
        QCOMPARE(back, s);
    }

    void missingKeyDefaults() {
        TempProgramFolder dir;
        writeFile(dir.file("bos.ini"), "[AYARLAR]\r\nbilgilerxxx=kırk\r\nveriSatirX=x\r\n");
        const LayoutSettings s = LayoutFileStore(dir.path()).load("bos.ini", LayoutSettings());
        QCOMPARE(s.MarginTopx, 6);
        QCOMPARE(s.etiket_yukseklik, 26.0); // did not parse
        QCOMPARE(s.ColumnWidthx, 99.0);
        QCOMPARE(s.RzSpinEdit1, 17.0);
        QCOMPARE(s.RzSpinEdit2, 95.0);
        QCOMPARE(s.pgtp, 9);
        QCOMPARE(s.veriSatirX, 2);
        QVERIFY(s.chkHucreSecimli);
        QVERIFY(s.chkYerliAktif);
        QVERIFY(s.PrintHumanReadablex);
        QCOMPARE(s.dt_format, QStringLiteral("dd.mm.yyyy hh:mm"));
        QCOMPARE(s.ek_yazi_tip, QStringLiteral("Arial"));
        QCOMPARE(s.ek_metin, QString());
        const LayoutSettings::Description upper{false, 8, 4, 0, 2.879, 34.713};
        const LayoutSettings::Description lower{false, 0, 0, 0, 0, 0};
        QCOMPARE(s.tn[0], upper);
        QCOMPARE(s.tn[1], upper);
        QCOMPARE(s.tn[2], lower);
        QCOMPARE(s.tn[3], lower);
    }

    void initialValuesWithoutALayoutFile() {
        App app;
        Tbarform& w = app.start();
        const LayoutSettings& s = w.settingsPage()->settings();
        LayoutSettings initial;
        initial.rapor_turu = 1; // from "genel" at start
        QCOMPARE(s, initial);   // the page shows exactly the initial values
        QCOMPARE(s.etiket_yukseklik, 0.0);
        QCOMPARE(s.pgtp, -1);
        QCOMPARE(s.ek_metin, QStringLiteral("ek_metin"));
        QCOMPARE(s.dt_format, QString());
        QCOMPARE(w.settingsPage()->pgtp->currentText(), QString());
        QCOMPARE(w.panelText(1), QString());
    }

    // A layout file written under one number format reads back whole under
    // another, the C locale of a run without LANG included.
    void decimalsReadWhateverTheLocale_data() {
        QTest::addColumn<QLocale>("writer");
        QTest::addColumn<QLocale>("reader");
        const QLocale tr(QLocale::Turkish, QLocale::Turkey), en(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("Turkish file, C reader") << tr << QLocale::c();
        QTest::newRow("C file, Turkish reader") << QLocale::c() << tr;
        QTest::newRow("English file, Turkish reader") << en << tr;
    }
    void decimalsReadWhateverTheLocale() {
        QFETCH(QLocale, writer);
        QFETCH(QLocale, reader);
        TempProgramFolder dir;
        QLocale::setDefault(writer);
        LayoutFileStore(dir.path()).save("etiket.ini", unusual());
        QLocale::setDefault(reader);
        const LayoutSettings s = LayoutFileStore(dir.path()).load("etiket.ini", LayoutSettings());
        QCOMPARE(s, unusual());
        QCOMPARE(s.narrowBarWidth(), 0.554); // the choice "0,554"
    }

    void extraTextEscapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("line break and blank") << "A\r\nB C"
                                              << "A\\rB\\sC"
                                              << "A\r\nB C";
        QTest::newRow("bare line feed") << "A\nB"
                                        << "A\\rB"
                                        << "A\r\nB";
        QTest::newRow("literal backslash-r becomes a break") << "C:\\rapor"
                                                             << "C:\\rapor"
                                                             << "C:\r\napor";
        QTest::newRow("turkish letters") << "Şeker Ğ"
                                         << "Şeker\\sĞ"
                                         << "Şeker Ğ";
    }
    void extraTextEscapes() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QString, readBack);
        QCOMPARE(LayoutFile::escapeText(text), stored);
        QCOMPARE(LayoutFile::unescapeText(stored), readBack);
    }

    void escapesReadWithoutRegardToCase() {
        QCOMPARE(LayoutFile::unescapeText("A\\RB\\Sc"), QStringLiteral("A\r\nB c"));
    }

    void saveKeepsTheFileSaveAsReplacesIt() {
        TempProgramFolder dir;
        const QByteArray original =
            "[genel]\r\ntypex=2\r\n[AYARLAR]\r\nbilinmeyen=1\r\nMarginTopx=9\r\n[sql]\r\nserver=x\r\n";
        writeFile(dir.file("barkod_ayarlar.ini"), original);
        writeFile(dir.file("eski.ini"), original);
        LayoutFileStore store(dir.path());
        LayoutSettings s = unusual();
        s.rapor_turu = 9;
        s.c_auto_file = true;
        store.save("barkod_ayarlar.ini", s);
        IniFile main(dir.file("barkod_ayarlar.ini"));
        QCOMPARE(main.readString("AYARLAR", "bilinmeyen"), QStringLiteral("1"));
        QCOMPARE(main.readInteger("AYARLAR", "MarginTopx", 0), 3);
        QCOMPARE(main.readString("sql", "server"), QStringLiteral("x"));
        QCOMPARE(main.readInteger("genel", "typex", 0), 2);
        QCOMPARE(main.readInteger("genel", "rapor_turu", 0), 9);
        QCOMPARE(main.readInteger("genel", "c_auto_file", 0), 1);

        store.saveAs(dir.file("eski.ini"), s);
        IniFile replaced(dir.file("eski.ini"));
        QCOMPARE(replaced.sections(), QStringList{"AYARLAR"});
        QVERIFY(readFile(dir.file("eski.ini")).startsWith("[AYARLAR]\r\nchkYerliAktif=0\r\n"));
        QVERIFY(!replaced.hasKey("AYARLAR", "veriSatirX"));
        QVERIFY(!replaced.hasKey("AYARLAR", "chkHucreSecimli"));
        QCOMPARE(LayoutFile::saveAsValues(s).size(), 64);
        // Turkish text is stored as Windows-1254 bytes.
        QVERIFY(readFile(dir.file("eski.ini")).contains("ek_yazi_tip=\xC7izgi Sans"));
        const LayoutSettings back = store.load("eski.ini", LayoutSettings());
        QCOMPARE(back.veriSatirX, 2);
        QVERIFY(back.chkHucreSecimli);
        QCOMPARE(back.ek_metin, s.ek_metin);
        QCOMPARE(back.dt_format, s.dt_format);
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
        QCOMPARE(p->settings().etiket_yukseklik, 30.5);
        QCOMPARE(p->ek_metin->toPlainText(), QStringLiteral("a\nb c"));
        QCOMPARE(p->settings().ek_metin, QStringLiteral("a\r\nb c"));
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
        QCOMPARE(store.load(name, LayoutSettings()).etiket_yukseklik, 26.0); // read as missing
        QVERIFY_THROWS_EXCEPTION(AppError, store.save(name, unusual()));

        Tbarform& w = app.start();
        QCOMPARE(w.yapilandirma_fl, QStringLiteral("barkod_ayarlar.ini"));
        QCOMPARE(w.panelText(1), QStringLiteral("Ayar Dosyası: barkod_ayarlar.ini"));
        QCOMPARE(w.settingsPage()->settings().etiket_yukseklik, 26.0);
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
        QCOMPARE(p->settings().RzSpinEdit2, 12.5);
        p->RzSpinEdit2->setText(QStringLiteral("abc"));
        Q_EMIT p->RzSpinEdit2->textEdited(p->RzSpinEdit2->text());
        QCOMPARE(p->settings().RzSpinEdit2, 0.0); // no number counts as 0
        p->ek_metin->setPlainText(QStringLiteral("x\ny"));
        QCOMPARE(p->settings().ek_metin, QStringLiteral("x\r\ny"));
        p->SpeedButton2->click();
        p->SpeedButton1->click();
        QCOMPARE(p->settings().logo_h, 52);
        QCOMPARE(p->settings().logo_w, 93);
        QCOMPARE(p->settings().ym_logo_h, 21);
        QCOMPARE(p->settings().ym_logo_w, 50);
        p->orientationx->item(1)->click();
        QVERIFY(p->imgYatay->isVisibleTo(p) && !p->imgDikey->isVisibleTo(p));
    }

    void saveCommandWarnsAboutAWideBarcode() {
        App app;
        Tbarform& w = app.start();
        LayoutSettings s = w.settingsPage()->settings();
        s.ColumnWidthx = 40;
        s.RzSpinEdit2 = 45;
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
        QCOMPARE(w.settingsPage()->settings().etiket_yukseklik, 26.0);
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
        s.ColumnWidthx = 70;
        w.settingsPage()->setSettings(s);
        w.RzBitBtn18Click();
        QCOMPARE(w.settingsPage()->settings().ColumnWidthx, 50.0);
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

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
