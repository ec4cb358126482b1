// The record page driven by keys and clicks: typing, the record commands,
// find, groups, preview and the function keys.
#include "layout/ui/SettingsPage.h"
#include "records/DataFolder.h"
#include "records/RecordTable.h"
#include "records/ui/RecordGrid.h"
#include "support/GuiDriver.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolTip>

using namespace gui;

namespace {

// Records written into a data file before the program starts.
void seed(const TempProgramFolder& dir, const QString& file, const QList<QStringList>& records) {
    DataFolder folder(dir.path());
    folder.ensureStandardFiles();
    if (!folder.contains(file)) folder.createDataFile(file);
    RecordTable t;
    t.open(folder.filePath(file));
    for (const QStringList& r : records)
        t.appendWithValues(r);
}

// What another program would read from the file now.
QStringList stored(const TempProgramFolder& dir, const QString& file, Field f) {
    RecordTable t;
    t.open(DataFolder(dir.path()).filePath(file));
    return column(t, f);
}

QPushButton* button(Tbarform& w, const char* name) {
    return w.findChild<QPushButton*>(QLatin1String(name));
}

// Chooses `name` in the group list, as a user does, and presses "Tamam".
ModalAnswers::Answer pickGroup(const QString& name) {
    return [name](QWidget* m) {
        auto* list = m->findChild<QListWidget*>(QStringLiteral("filex"));
        const auto items = list->findItems(name, Qt::MatchExactly);
        if (items.isEmpty()) {
            qWarning("group %s not listed", qPrintable(name));
            static_cast<QDialog*>(m)->reject();
            return;
        }
        list->scrollToItem(items.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        buttonIn(m, QStringLiteral("Tamam"))->click();
    };
}

// Types into the input window and presses "Tamam".
ModalAnswers::Answer typeAndOk(const QString& text) {
    return [text](QWidget* m) {
        auto* edit = m->findChild<QLineEdit*>(QStringLiteral("txt_msg"));
        edit->setFocus();
        QTest::keyClicks(edit, text);
        buttonIn(m, QStringLiteral("Tamam"))->click();
    };
}

// Another program's batch run on the same program folder: Barkod.txt loaded
// and printed to a PDF file, as an ERP would start it.
int runBatch(const TempProgramFolder& dir, const QByteArray& barkodTxt) {
    writeFile(dir.file("Barkod.txt"), barkodTxt);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELKORA_PROGRAM_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/velkora", {"2", "1", "--pdf", dir.file("out.pdf")});
    // The window's event loop keeps running while the other program works.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) return -1;
    return p.exitCode();
}

} // namespace

class TestGuiRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // Text still in the cell editor, or confirmed with Enter and not saved, is
    // stored by every command that posts, moves or switches the file.
    void typedTextIsNeverLost_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("enter");
        for (const char* c :
             {"Kaydet", "Alt+A", "Yeni", "Alt+E", "ilk", "son", "Grup Aç", "Yeni Grup", "kapat"})
            QTest::newRow(c) << QString::fromUtf8(c) << false;
        QTest::newRow("Enter, Grup Aç") << QStringLiteral("Grup Aç") << true;
        QTest::newRow("Enter, Yeni Grup") << QStringLiteral("Yeni Grup") << true;
    }
    void typedTextIsNeverLost() {
        QFETCH(QString, command);
        QFETCH(bool, enter);
        GuiApp app;
        seed(app.dir, "Default.db", {{"1"}, {"2"}});
        seed(app.dir, "b.db", {});
        Tbarform& w = app.start();
        clickCell(w.grid(), 0, 1);
        type(QStringLiteral("elma"));
        if (enter) key(Qt::Key_Return);

        if (command == "Kaydet")
            click(button(w, "btnKaydet"));
        else if (command == "Alt+A")
            key(Qt::Key_A, Qt::AltModifier);
        else if (command == "Yeni")
            click(button(w, "btnYeni"));
        else if (command == "Alt+E")
            key(Qt::Key_E, Qt::AltModifier);
        else if (command == "ilk")
            click(button(w, "btnIlk"));
        else if (command == "son")
            click(button(w, "btnSon"));
        else if (command == "Grup Aç") {
            app.then(pickGroup("b.db"));
            click(button(w, "btnGrupAc"));
        } else if (command == "Yeni Grup") {
            app.then(typeAndOk("Yeni"));
            app.thenBox("\r\nİşlem başarıyla tamamlandı.\r\n\r\nOluşturulan gruba geçmek istermisiniz.",
                        "Evet");
            click(button(w, "btnYeniGrup"));
        } else if (command == "kapat") {
            w.close();
        }
        QVERIFY(app.waitAnswered());
        QTest::qWait(150); // a shortcut's button clicks after its animation
        QCOMPARE(app.answers->unexpected, QStringList());
        QCOMPARE(stored(app.dir, "Default.db", Field::TN), (QStringList{"elma", ""}));
        if (command.startsWith("Grup") || command.startsWith("Yeni G"))
            QVERIFY(w.OPENFILEX != QStringLiteral("Default.db"));
    }

    // "İptal" drops what the editor holds.
    void cancelDropsTheEditor() {
        GuiApp app;
        seed(app.dir, "Default.db", {{"1", "eski"}});
        Tbarform& w = app.start();
        clickCell(w.grid(), 0, 1);
        key(Qt::Key_End);
        type(QStringLiteral(" yeni"));
        click(button(w, "btnIptal"));
        QCOMPARE(w.TTAB().state(), RecordTable::State::Browse);
        QCOMPARE(w.grid()->model()->index(0, 1).data().toString(), QStringLiteral("eski"));
        click(button(w, "btnKaydet"));
        QCOMPARE(stored(app.dir, "Default.db", Field::TN), QStringList{"eski"});
    }

    // A new record typed by keys: Insert, the fields, Tab between them, save.
    void newRecordByKeyboard() {
        GuiApp app;
        Tbarform& w = app.start();
        click(button(w, "btnYeni"));
        QCOMPARE(w.grid()->currentIndex().column(), 0);
        type(QStringLiteral("8690001"));
        key(Qt::Key_Tab);
        type(QStringLiteral("Çay"));
        for (int i = 0; i < 5; ++i)
            key(Qt::Key_Tab);
        type(QStringLiteral("*"));
        key(Qt::Key_A, Qt::AltModifier);
        QTest::qWait(150);
        QCOMPARE(stored(app.dir, "Default.db", Field::NM), QStringList{"8690001"});
        QCOMPARE(stored(app.dir, "Default.db", Field::TN), QStringList{"Çay"});
        QCOMPARE(stored(app.dir, "Default.db", Field::MENSEI), QStringList{"TR"});
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : 1"));
    }

    // Delete by the "Sil" menu and by Ctrl+Del, both asking first.
    void deleteAsksFirst() {
        GuiApp app;
        seed(app.dir, "Default.db", {{"1"}, {"2"}, {"3"}});
        Tbarform& w = app.start();
        clickCell(w.grid(), 1, 0);
        key(Qt::Key_Escape);
        app.thenBox("\r\nAktif satır silinecek.\r\n\r\nDevam edilsin mi?", "Hayır");
        chooseFromMenu(button(w, "btnSil"), w.ppSil->actions().at(0));
        QVERIFY(app.waitAnswered());
        QCOMPARE(stored(app.dir, "Default.db", Field::NM), (QStringList{"1", "2", "3"}));
        app.thenBox("\r\nAktif satır silinecek.\r\n\r\nDevam edilsin mi?", "Evet");
        chooseFromMenu(button(w, "btnSil"), w.ppSil->actions().at(0));
        QVERIFY(app.waitAnswered());
        QCOMPARE(stored(app.dir, "Default.db", Field::NM), (QStringList{"1", "3"}));
        app.thenBox("\r\nTüm satırlar silinecek.\r\n\r\nDevam edilsin mi?", "Evet");
        chooseFromMenu(button(w, "btnSil"), w.ppSil->actions().at(1));
        QVERIFY(app.waitAnswered());
        QCOMPARE(stored(app.dir, "Default.db", Field::NM), QStringList());
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : 0"));
        QCOMPARE(app.answers->unexpected, QStringList());
    }

    // Find by "Tanım": the radio button, the text, Enter.
    void findByDescription() {
        GuiApp app;
        seed(app.dir, "Default.db", {{"1", "Yeşil elma"}, {"2", "Elma"}, {"3", "armut"}});
        Tbarform& w = app.start();
        app.then([](QWidget* m) {
            click(m->findChild<QRadioButton*>(QStringLiteral("rbTanim")));
            QCOMPARE(QApplication::focusWidget(), m->findChild<QLineEdit*>(QStringLiteral("ex")));
            type(QStringLiteral("elma"));
            key(Qt::Key_Return);
        });
        click(button(w, "btnKayitBul"));
        QVERIFY(app.waitAnswered());
        QCOMPARE(w.TTAB().currentRow(), 1);
        QCOMPARE(w.grid()->currentIndex().row(), 1);
    }

    // Grup Sil, chosen in the list, confirmed.
    void deleteGroupByHand() {
        GuiApp app;
        seed(app.dir, "eski.db", {{"1"}});
        Tbarform& w = app.start();
        app.then(pickGroup("eski.db"));
        app.thenBox("\r\nişleme devam edilsin mi?", "Evet");
        app.thenBox("\r\nİşlem başarıyla tamamlandı.");
        click(button(w, "btnGrupSil"));
        QVERIFY(app.waitAnswered());
        QVERIFY(!DataFolder(app.dir.path()).contains("eski.db"));
        QCOMPARE(app.answers->unexpected, QStringList());
    }

    // A delete the file system refuses is reported, not called a success, and
    // the group stays in the list.
    void deleteGroupThatStays() {
        GuiApp app;
        seed(app.dir, "eski.db", {{"1"}});
        const QString file = app.dir.file("Veriler/eski.db");
        if (QProcess::execute("chattr", {"+i", file}) != 0) QSKIP("needs chattr and root");
        Tbarform& w = app.start();
        QString text;
        app.then(pickGroup("eski.db"));
        app.thenBox("\r\nişleme devam edilsin mi?", "Evet");
        app.then([&](QWidget* m) {
            text = static_cast<QMessageBox*>(m)->text();
            static_cast<QDialog*>(m)->accept();
        });
        click(button(w, "btnGrupSil"));
        QVERIFY(app.waitAnswered());
        QProcess::execute("chattr", {"-i", file});
        QVERIFY2(text.contains("Grup silinemedi"), qPrintable(text));
        QVERIFY(QFileInfo::exists(file));
        QStringList listed;
        app.then([&](QWidget* m) {
            auto* list = m->findChild<QListWidget*>(QStringLiteral("filex"));
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            static_cast<QDialog*>(m)->reject();
        });
        click(button(w, "btnGrupSil"));
        QVERIFY(app.waitAnswered());
        QVERIFY(listed.contains("eski.db"));
        QCOMPARE(app.answers->unexpected, QStringList());
    }

    // A name Windows keeps for a device is refused with a message; no file is made.
    void reservedGroupNameIsRefused() {
        GuiApp app;
        Tbarform& w = app.start();
        QString text;
        app.then(typeAndOk("nul.txt"));
        app.then([&](QWidget* m) {
            text = static_cast<QMessageBox*>(m)->text();
            static_cast<QDialog*>(m)->accept();
        });
        click(button(w, "btnYeniGrup"));
        QVERIFY(app.waitAnswered());
        QVERIFY2(text.contains("grup adı olarak kullanılamaz"), qPrintable(text));
        QCOMPARE(DataFolder(app.dir.path()).dataFiles(), QStringList{"Default.db"});
    }

    // "Tümünü Önizle" opens the preview, which takes keys and closes with Esc.
    void previewOpensAndCloses() {
        GuiApp app(GuiApp::kLabelLayout);
        writeFile(app.dir.file("rapx.rtm"), "x");
        seed(app.dir, "Default.db", {{"8690001", "", "", "", "", "1"}});
        Tbarform& w = app.start();
        QString title;
        app.then([&](QWidget* m) {
            title = m->windowTitle();
            QVERIFY(m->isModal());
            key(Qt::Key_Escape);
        });
        click(w.findChild<QWidget*>(QStringLiteral("mKaytlarnizle1")));
        QVERIFY(app.waitAnswered());
        QCOMPARE(title, QStringLiteral("Baskı Önizleme"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(app.answers->unexpected, QStringList());
    }

    // One key press opens one window (and reads the clipboard once).
    void functionKeyOpensOneWindow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("records");
        QTest::newRow("F3") << int(Qt::Key_F3) << ""
                            << "ETA SQL CARİ SEÇ" << 0;
        QTest::newRow("F5") << int(Qt::Key_F5) << ""
                            << "ETA Websis Sipariş Cari Seçimi" << 0;
        QTest::newRow("F7") << int(Qt::Key_F7) << "869000000000001"
                            << "Baskı Önizleme" << 1;
        QTest::newRow("F8") << int(Qt::Key_F8) << "Ürün: Çay\r\nBarkod: 8690001"
                            << "Baskı Önizleme" << 1;
    }
    void functionKeyOpensOneWindow() {
        QFETCH(int, key);
        QFETCH(QString, clipboard);
        QFETCH(QString, window);
        QFETCH(int, records);
        GuiApp app(QByteArray("[genel]\r\nwebyazdir=2\r\n") + GuiApp::kLabelLayout);
        writeFile(app.dir.file("rapx.rtm"), "x");
        Tbarform& w = app.start();
        QGuiApplication::clipboard()->setText(clipboard);
        click(w.grid()->viewport());
        gui::key(key);
        QTest::qWait(400);
        QCOMPARE(app.answers->seen.count(window), 1);
        qDebug() << app.answers->seen;
        QCOMPARE(w.TTAB().recordCount(), records);
    }

    // Record text is shown in the tooltip as it is, never as markup.
    void tooltipShowsPlainText() {
        const QString text = QStringLiteral("<b>kalın</b> <img src=\"x.png\"> ") + QString(50, u'x');
        GuiApp app;
        seed(app.dir, "Default.db", {{"1", text}});
        Tbarform& w = app.start();
        QWidget* viewport = w.grid()->viewport();
        const QPoint at = w.grid()->visualRect(w.grid()->model()->index(0, 1)).center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QLabel* tip = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->inherits("QTipLabel") && t->isVisible()) tip = qobject_cast<QLabel*>(t);
        QVERIFY(tip);
        QTextDocument shown;
        if (tip->textFormat() == Qt::PlainText ||
            (tip->textFormat() == Qt::AutoText && !Qt::mightBeRichText(tip->text())))
            shown.setPlainText(tip->text());
        else
            shown.setHtml(tip->text());
        QCOMPARE(shown.toPlainText().simplified(), text.simplified());
        QToolTip::hideText();
    }

    // A batch run of another program replaces the records while the window is
    // open: the grid follows, and an edit begun before never lands on a record
    // the other program wrote; it is kept as a new record.
    void batchRunWhileTheWindowIsOpen() {
        GuiApp app(GuiApp::kLabelLayout);
        writeFile(app.dir.file("rapx.rtm"), "x");
        seed(app.dir, "Default.db", {{"1"}, {"2"}});
        Tbarform& w = app.start();
        QCOMPARE(runBatch(app.dir, "a\r\nb\r\nc\r\n"), 0);
        QTRY_COMPARE(w.grid()->model()->rowCount(), 3);
        QCOMPARE(w.grid()->model()->index(0, 0).data().toString(), QStringLiteral("a"));
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : 3"));

        // An edit confirmed with Enter, not yet saved, when the next batch comes.
        clickCell(w.grid(), 0, 1);
        type(QStringLiteral("elma"));
        key(Qt::Key_Return);
        QCOMPARE(runBatch(app.dir, "x\r\ny\r\nz\r\n"), 0);
        app.then([](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            QVERIFY(box && box->text().contains("başka bir program"));
            box->accept();
        });
        click(button(w, "btnKaydet"));
        QVERIFY(app.waitAnswered());
        QCOMPARE(stored(app.dir, "Default.db", Field::NM), (QStringList{"x", "y", "z", "a"}));
        QCOMPARE(stored(app.dir, "Default.db", Field::TN), (QStringList{"", "", "", "elma"}));
        QCOMPARE(w.grid()->model()->rowCount(), 4);
        QCOMPARE(app.answers->unexpected, QStringList());

        // Deleting what the window shows, after a batch replaced it, deletes nothing.
        clickCell(w.grid(), 0, 0);
        key(Qt::Key_Escape);
        QCOMPARE(runBatch(app.dir, "p\r\n"), 0);
        app.thenBox("\r\nAktif satır silinecek.\r\n\r\nDevam edilsin mi?", "Evet");
        app.then([](QWidget* m) { static_cast<QDialog*>(m)->accept(); });
        chooseFromMenu(button(w, "btnSil"), w.ppSil->actions().at(0));
        QVERIFY(app.waitAnswered());
        QCOMPARE(stored(app.dir, "Default.db", Field::NM), QStringList{"p"});
    }

    // The file name in status panel 0 is cut with "…" when long, and shown whole as a tooltip.
    void longFileNameIsElided() {
        const QString name = QString(30, u'Ş') + QStringLiteral(".db");
        GuiApp app;
        seed(app.dir, name, {});
        Tbarform& w = app.start();
        app.then(pickGroup(name));
        click(button(w, "btnGrupAc"));
        QVERIFY(app.waitAnswered());
        QLabel* panel = w.lblfile->findChild<QLabel*>(QStringLiteral("lblfile_panel0"));
        const QString full = QStringLiteral("Veri Dosyası : ") + name;
        QCOMPARE(w.panelText(0), full);
        QCOMPARE(panel->toolTip(), full);
        QVERIFY(panel->text().endsWith(QChar(0x2026)));
        QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width());
    }
};

QTEST_MAIN(TestGuiRecords)
#include "test_gui_records.moc"
