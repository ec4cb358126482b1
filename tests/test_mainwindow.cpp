// The main window: start-up, general settings, record and group commands.
#include "app/ui/AppWindows.h"
#include "common/IniFile.h"
#include "layout/ui/SettingsPage.h"
#include "records/RecordTableModel.h"
#include "records/ui/RecordGrid.h"
#include "records/ui/Tfind_rec.h"
#include "records/ui/Tgrup_islemleri.h"
#include "records/ui/Tinput_form.h"
#include "support/AppFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>
#include <memory>

namespace {

const QString kGrupTanimli = QStringLiteral("\r\nGirdiğiniz grup tanımlı.\r\n\r\nİşlem gerçekleştirilemedi.");
const QString kTanimliGrupYok = QStringLiteral("\r\nTanımlı grup yok.");
const QString kDegisiklik =
    QStringLiteral("\r\nAktif kayıtta değişiklik yapılmış.\r\n\r\nDeğişikliği iptal edin veya "
                   "kaydedin.\r\n\r\n*** İşlem gerçekleştirilmedi.");

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void firstStartInAnEmptyFolder() {
        App app;
        Tbarform& w = app.start();
        QVERIFY(QFileInfo::exists(app.dir.file("Veriler/Default.db")));
        QCOMPARE(w.windowTitle(), QStringLiteral("Velkora Etiket Basımı  v5.2"));
        QCOMPARE(w.panelText(0), QStringLiteral("Veri Dosyası : Default.db"));
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : 0"));
        QCOMPARE(w.OPENFILEX, QStringLiteral("Default.db"));
        QCOMPARE(w.typex->currentIndex(), 0);
        QCOMPARE(w.typex->count(), 9);
        QCOMPARE(w.settingsPage()->rapor_turu->currentIndex(), 1);
        QVERIFY(!w.settingsPage()->c_auto_file->isChecked());
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QCOMPARE(w.yapilandirma_fl, QStringLiteral("barkod_ayarlar.ini"));
        QVERIFY(app.messages.shown.isEmpty());
        QCOMPARE(
            app.windows->creationOrder(),
            (QStringList{"Tbarform", "Tinput_form", "Tgrup_islemleri", "Tfind_rec", "Tnumfrom", "Tvanto_bar",
                         "Tbar_yazdir1", "Tyazici_sec", "Tean_x_numarator", "Teta_sql1", "Tfiyat_sec",
                         "Teta_sql_cari_sec", "Tsql_ayarlari", "Teta_sql_siparis_sec", "Tetabar2stokAl"}));
        // The six print buttons with their tags.
        const char* names[] = {"mKaytlarnizle1",
                               "mKaytlarYazdr1",
                               "AktifKaydnizle1",
                               "AktifKaydYazdr1",
                               "AktifKayttanSonrasnnizle1",
                               "AktifKayttanSonrasnYazdr1"};
        for (int i = 0; i < 6; ++i) {
            auto* b = w.findChild<QWidget*>(QLatin1String(names[i]));
            QVERIFY2(b, names[i]);
            QCOMPARE(b->property("tag").toInt(), i + 1);
        }
    }

    void dailyFileWhenTheOptionIsOn() {
        App app("[genel]\r\nc_auto_file=1\r\n");
        Tbarform& w = app.start();
        const QString daily = QDate::currentDate().toString("ddMMyy") + ".db";
        QCOMPARE(w.OPENFILEX, daily);
        QCOMPARE(w.panelText(0), "Veri Dosyası : " + daily);
        app.addRecord("1");
        // Deleted by hand while running: the next start makes it again, empty.
        app.windows.reset();
        QFile::remove(app.dir.file("Veriler/" + daily));
        app.start();
        QCOMPARE(app.w().TTAB().recordCount(), 0);
        QVERIFY(QFileInfo::exists(app.dir.file("Veriler/Default.db")));
    }

    void generalSettingsAreApplied() {
        App app("garbage "
                "line\r\n[GENEL]\r\ntypex=4\r\nCariVeriAl=0\r\naktif_dosya=silinmis.ini\r\nrapor_turu=abc\r\n"
                "_httpx=http://sunucu/vanto\r\n");
        Tbarform& w = app.start();
        QCOMPARE(w.typex->currentIndex(), 4);
        QCOMPARE(w.yapilandirma_fl,
                 QStringLiteral("barkod_ayarlar.ini"));            // the missing file falls back silently
        QCOMPARE(w.settingsPage()->rapor_turu->currentIndex(), 1); // no number: the default
        QCOMPARE(w.generalSettings()._httpx, QStringLiteral("http://sunucu/vanto"));
        QVERIFY(app.messages.shown.isEmpty());

        // F3 follows the hidden customer item, F5 the visible order item.
        QVERIFY(!w.ETASQLCARdenVeriAl1->isVisible());
        w.show();
        QTest::keyClick(&w, Qt::Key_F3);
        QTest::qWait(50);
        QVERIFY(app.modal.shownTitles.isEmpty());
        // A key goes to the focused control once the window has settled.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_F5,
                        Qt::ShiftModifier);
        QTRY_COMPARE(app.modal.shownTitles, QStringList{"ETA Websis Sipariş Cari Seçimi"});
    }

    void closingRemembersTheBarcodeType() {
        App app("; elle yazıldı\r\n[genel]\r\ntypex=1\r\nx=\xDE\r\n");
        Tbarform& w = app.start();
        w.typex->setCurrentIndex(3);
        w.close();
        QCOMPARE(readFile(app.dir.file("barkod_ayarlar.ini")),
                 QByteArray("; elle yazıldı\r\n[genel]\r\ntypex=3\r\nx=\xDE\r\n"));
        app.restart();
        QCOMPARE(app.w().typex->currentIndex(), 3);
    }

    void newGroup_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("answer"); // to the switch question
        QTest::addColumn<QString>("created");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("current");
        const QString done =
            QStringLiteral("\r\nİşlem başarıyla tamamlandı.\r\n\r\nOluşturulan gruba geçmek istermisiniz.");
        QTest::newRow("created and opened") << " Yeni Grup 1 " << true << int(Messages::Yes)
                                            << "Yeni_Grup_1.db" << QStringList{done} << "Yeni_Grup_1.db";
        QTest::newRow("created, not opened") << "Çay/Şeker" << true << int(Messages::No) << "_ay_Şeker.db"
                                             << QStringList{done} << "Default.db";
        QTest::newRow("existing name")
            << "Default" << true << 0 << "" << QStringList{kGrupTanimli} << "Default.db";
        QTest::newRow("existing name, other case")
            << "DEFAULT" << true << 0 << "" << QStringList{kGrupTanimli} << "Default.db";
        QTest::newRow("31 characters")
            << QString(31, u'a') << true << 0 << "" << QStringList{} << "Default.db";
        QTest::newRow("blanks only") << "   " << true << 0 << "" << QStringList{} << "Default.db";
        QTest::newRow("cancelled") << "abc" << false << 0 << "" << QStringList{} << "Default.db";
    }
    void newGroup() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(int, answer);
        QFETCH(QString, created);
        QFETCH(QStringList, messages);
        QFETCH(QString, current);
        App app;
        Tbarform& w = app.start();
        const QStringList before = DataFolder(app.dir.path()).dataFiles();
        app.typeIntoInput(typed, ok);
        if (answer) app.messages.answers.push_back(Messages::Button(answer));
        w.YeniGrupClick();
        QCOMPARE(app.modal.shownTitles, QStringList{"Yeni Grup Oluştur"});
        QCOMPARE(w.forms().input_form->lbl_info->property("rawText").toString(),
                 QStringLiteral(
                     "Oluşturulacak grup adını giriniz. Grup adı 30 karakteri\rgeçmemelidir. Sadece harf ve "
                     "sayı içermelidir.\r\r\nÖrnek : CDGrubu"));
        QCOMPARE(app.messages.texts(), messages);
        QStringList expected = before;
        if (!created.isEmpty()) expected << created;
        expected.sort(Qt::CaseInsensitive);
        QCOMPARE(DataFolder(app.dir.path()).dataFiles(), expected);
        QCOMPARE(w.OPENFILEX, current);
        QCOMPARE(w.panelText(0), "Veri Dosyası : " + current);
    }

    void groupListNeedsAGroupBesidesDefault() {
        App app;
        Tbarform& w = app.start();
        w.GrupAcClick();
        w.GrupSilClick();
        QCOMPARE(app.messages.texts(), (QStringList{kTanimliGrupYok, kTanimliGrupYok}));
        QVERIFY(app.modal.shownTitles.isEmpty());
    }

    void openGroup() {
        App app;
        Tbarform& w = app.start();
        DataFolder folder(app.dir.path());
        folder.createDataFile("b.db");
        app.addRecord("in default");
        app.chooseGroup("b.db");
        w.GrupAcClick();
        QCOMPARE(w.OPENFILEX, QStringLiteral("b.db"));
        QCOMPARE(w.panelText(0), QStringLiteral("Veri Dosyası : b.db"));
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : 0"));
        QCOMPARE(w.forms().grup_islemleri->filex->count(), 2);

        // A file that is no data file: a clear error, the current file stays.
        writeFile(folder.filePath("bozuk.db"), QByteArray(2048, 'x'));
        app.chooseGroup("bozuk.db");
        QVERIFY(!runGuarded(app.messages, [&] { w.GrupAcClick(); }));
        QVERIFY(app.messages.texts().last().contains("geçerli bir veri dosyası değil"));
        QCOMPARE(w.OPENFILEX, QStringLiteral("b.db"));
        QCOMPARE(w.panelText(0), QStringLiteral("Veri Dosyası : b.db"));
        QVERIFY(w.TTAB().isOpen());

        // Cancelled: nothing changes.
        app.modal.scripts.push_back([](QDialog&) { return QDialog::Rejected; });
        w.GrupAcClick();
        QCOMPARE(w.OPENFILEX, QStringLiteral("b.db"));
    }

    void deleteGroup_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        const QString ask = QStringLiteral("\r\nişleme devam edilsin mi?");
        QTest::newRow("default refused")
            << "Default.db" << 0 << QStringList{"\r\nSeçmiş olduğunuz dosya SİLİNEMEZ. ŞUAN AKTİF."} << false;
        QTest::newRow("current refused")
            << "Aktif.db" << 0
            << QStringList{"\r\nSeçmiş olduğunuz Grup Dosyası Şuan Aktif.\r\n\r\nişlem gerçekleştirilemedi."}
            << false;
        QTest::newRow("answered no") << "eski.db" << int(Messages::No) << QStringList{ask} << false;
        QTest::newRow("deleted") << "eski.db" << int(Messages::Yes)
                                 << QStringList{ask, "\r\nİşlem başarıyla tamamlandı."} << true;
    }
    void deleteGroup() {
        QFETCH(QString, chosen);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        App app;
        Tbarform& w = app.start();
        DataFolder folder(app.dir.path());
        folder.createDataFile("Aktif.db");
        folder.createDataFile("eski.db");
        writeFile(folder.path() + "/eskiidx", "");
        w.openDataFile("Aktif.db");
        if (answer) app.messages.answers.push_back(Messages::Button(answer));
        app.chooseGroup(chosen);
        w.GrupSilClick();
        QCOMPARE(app.messages.texts(), messages);
        QCOMPARE(!QFileInfo::exists(folder.filePath(chosen)), deleted);
        QCOMPARE(!QFileInfo::exists(folder.path() + "/eskiidx"), deleted);
        if (messages.size() == 2) QCOMPARE(app.messages.shown.first().kind, Messages::Kind::Warning);
        QCOMPARE(w.OPENFILEX, QStringLiteral("Aktif.db"));
    }

    void saveOnAnEmptyFileStoresOneRecord() {
        App app;
        Tbarform& w = app.start();
        w.KaydetClick();
        QCOMPARE(w.TTAB().recordCount(), 1);
        QCOMPARE(w.TTAB().current().ADET.value_or(0), 1.0);
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : 1"));
    }

    void saveStampsTheDateWhenAsked() {
        App app;
        Tbarform& w = app.start();
        app.addRecord("1", "eski tanım");
        w.settingsPage()->chkototar->setChecked(true);
        w.settingsPage()->dt_format->setEditText("dd.mm.yyyy");
        w.KaydetClick();
        QCOMPARE(w.TTAB().current().TN, QDate::currentDate().toString("dd.MM.yyyy"));
        QCOMPARE(w.TTAB().rowAt(0).TN, QDate::currentDate().toString("dd.MM.yyyy"));
    }

    void deleteCommands() {
        App app;
        Tbarform& w = app.start();
        w.TumunuSil1Click(); // empty file: nothing, no message
        w.Sil1Click();
        QVERIFY(app.messages.shown.isEmpty());
        for (const char* nm : {"1", "2", "3"})
            app.addRecord(QLatin1String(nm));

        // Unposted changes block both.
        w.TTAB().edit();
        w.TTAB().setField(Field::NM, "değişti");
        w.Sil1Click();
        w.TumunuSil1Click();
        QCOMPARE(app.messages.texts(), (QStringList{kDegisiklik, kDegisiklik}));
        QCOMPARE(app.messages.shown.first().kind, Messages::Kind::Warning);
        w.IptalClick();
        QCOMPARE(w.TTAB().current().NM, QStringLiteral("3"));

        app.messages.shown.clear();
        app.messages.answers = {Messages::No, Messages::Yes};
        w.IlkClick();
        w.Sil1Click();
        QCOMPARE(w.TTAB().recordCount(), 3);
        w.Sil1Click();
        QCOMPARE(w.TTAB().recordCount(), 2);
        QCOMPARE(w.TTAB().current().NM, QStringLiteral("2"));
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : 2"));
        QCOMPARE(app.messages.texts(), (QStringList{"\r\nAktif satır silinecek.\r\n\r\nDevam edilsin mi?",
                                                    "\r\nAktif satır silinecek.\r\n\r\nDevam edilsin mi?"}));

        app.messages.shown.clear();
        w.TumunuSil1Click();
        QCOMPARE(app.messages.texts(), QStringList{"\r\nTüm satırlar silinecek.\r\n\r\nDevam edilsin mi?"});
        QCOMPARE(w.TTAB().recordCount(), 0);
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : 0"));
        QVERIFY(QFileInfo::exists(app.dir.file("Veriler/Default.db")));
    }

    void findRecord() {
        App app;
        Tbarform& w = app.start();
        app.addRecord("8690001", "Yeşil elma");
        app.addRecord("8690002", "Elma");
        app.addRecord("1234", "armut");
        auto find = [&](bool byNumber, const QString& text, bool ok = true) {
            app.modal.scripts.push_back([=](QDialog& d) {
                auto& f = dynamic_cast<Tfind_rec&>(d);
                (byNumber ? f.rbNumara : f.rbTanim)->setChecked(true);
                f.ex->setText(text);
                return ok ? QDialog::Accepted : QDialog::Rejected;
            });
            w.KayitBulClick();
            return w.TTAB().current().NM;
        };
        QCOMPARE(find(false, "elma"), QStringLiteral("8690002"));
        QCOMPARE(find(true, "12"), QStringLiteral("1234"));
        QCOMPARE(find(true, "999"), QStringLiteral("1234"));        // no match: stays
        QCOMPARE(find(true, "869", false), QStringLiteral("1234")); // cancelled: stays
        // The window keeps the last choice and text.
        QVERIFY(w.forms().find_rec->rbNumara->isChecked());
        QCOMPARE(w.forms().find_rec->ex->text(), QStringLiteral("869"));
    }

    void gridEditing() {
        App app;
        Tbarform& w = app.start();
        w.show();
        RecordGrid* grid = w.grid();
        RecordTableModel* model = grid->recordModel();
        app.addRecord("1");
        QCOMPARE(model->rowCount(), 1);

        // A new row typed into is posted with the post rules when the user moves on.
        w.YeniClick();
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(model->setData(model->index(1, 0), "2", Qt::EditRole));
        QVERIFY(model->setData(model->index(1, 6), "*", Qt::EditRole));
        QCOMPARE(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("*"));
        grid->setCurrentIndex(model->index(0, 0));
        QCOMPARE(w.TTAB().recordCount(), 2);
        QCOMPARE(model->index(1, 6).data().toString(), QStringLiteral("TR"));
        QCOMPARE(model->index(1, 5).data().toString(), QStringLiteral("1"));

        // An untouched new row disappears when the user moves away from it.
        w.YeniClick();
        QCOMPARE(model->rowCount(), 3);
        grid->setCurrentIndex(model->index(0, 0));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(w.TTAB().recordCount(), 2);

        // A quantity that is no number is refused with a message.
        QVERIFY(!model->setData(model->index(0, 5), "abc", Qt::EditRole));
        QCOMPARE(app.messages.texts(), QStringList{"'abc' geçerli bir sayı değil."});
        QVERIFY(model->setData(model->index(0, 5), "2,5", Qt::EditRole));
        w.KaydetClick();
        QCOMPARE(w.TTAB().rowAt(0).ADET.value_or(0), 2.5);

        // Column titles and the row-height setting.
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Barkod Numarası"));
        QCOMPARE(model->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Menşei"));
        const int oneLine = grid->verticalHeader()->defaultSectionSize();
        w.settingsPage()->veriSatirX->setValue(3);
        QCOMPARE(grid->rowLines(), 3);
        QVERIFY(grid->verticalHeader()->defaultSectionSize() >= 3 * grid->fontMetrics().lineSpacing());
        QVERIFY(grid->verticalHeader()->defaultSectionSize() > oneLine);
        w.settingsPage()->chkHucreSecimli->click();
        QVERIFY(grid->cellSelection());
        QVERIFY(!(grid->editTriggers() & QAbstractItemView::CurrentChanged));
    }

    void gridKeyboard() {
        App app;
        Tbarform& w = app.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        RecordGrid* grid = w.grid();
        app.addRecord("1");
        grid->setFocus();
        grid->setCurrentIndex(grid->recordModel()->index(0, 0));

        // Down on the last row opens a new row; leaving the grid untouched drops it.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(w.TTAB().state(), RecordTable::State::Insert);
        QCOMPARE(grid->recordModel()->rowCount(), 2);
        w.typex->setFocus();
        QCOMPARE(grid->recordModel()->rowCount(), 1);
        QCOMPARE(w.TTAB().state(), RecordTable::State::Browse);

        // Ctrl+Delete asks first.
        grid->setFocus();
        app.messages.answers = {Messages::No};
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(app.messages.texts(), QStringList{"\r\nAktif satır silinecek.\r\n\r\nDevam edilsin mi?"});
        QCOMPARE(w.TTAB().recordCount(), 1);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.TTAB().recordCount(), 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
