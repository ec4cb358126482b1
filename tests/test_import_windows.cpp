// The import commands of the main window: text files and the clipboard.
#include "common/IniFile.h"
#include "import/BatchFiles.h"
#include "import/ClipboardRead.h"
#include "import/ui/ImportCommands.h"
#include "layout/ui/SettingsPage.h"
#include "printing/PrintRun.h"
#include "support/AppFixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

class TestImportWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void clipboardAsIs_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("15 digits with blanks around") << " 123456789012345 \r\n"
                                                      << QStringList{"123456789012345"};
        // A Windows text box counts a line break as CR LF: two characters.
        QTest::newRow("two lines, 15 with the break") << "1234567\n123456" << QStringList{"1234567"};
        QTest::newRow("two lines, 16 with the break") << "1234567890123\r\n1" << QStringList{};
        QTest::newRow("14") << "12345678901234" << QStringList{};
        QTest::newRow("16") << "1234567890123456" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void clipboardAsIs() {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, added);
        App app("[genel]\r\nwebyazdir=3\r\n");
        Tbarform& w = app.start();
        app.addRecord("önceki");
        QGuiApplication::clipboard()->setText(clipboard);
        w.show();
        QTest::keyClick(&w, Qt::Key_F7);
        QTest::qWait(50); // the key's command runs once the press is delivered
        QCOMPARE(column(w.TTAB(), Field::NM), QStringList{"önceki"} + added);
        if (!added.isEmpty()) QCOMPARE(w.TTAB().currentRow(), 1);
        QVERIFY(app.messages.shown.isEmpty());
        QVERIFY(app.output.runs.isEmpty()); // "Hiç bir işlem yapma"
    }

    void clipboardReadThenPrintOrPreview_data() {
        QTest::addColumn<int>("webyazdir");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("preview");
        QTest::newRow("print") << 1 << 1 << false;
        QTest::newRow("preview") << 2 << 1 << true;
        QTest::newRow("value 7 means nothing") << 7 << 0 << false;
    }
    void clipboardReadThenPrintOrPreview() {
        QFETCH(int, webyazdir);
        QFETCH(int, runs);
        QFETCH(bool, preview);
        App app(QStringLiteral("[genel]\r\nwebyazdir=%1\r\nrapor_turu=8\r\n").arg(webyazdir).toLatin1());
        writeFile(app.dir.file("rapx.rtm"), "x");
        Tbarform& w = app.start();
        QCOMPARE(w.imports->webnnx->isChecked(), webyazdir > 2);
        app.addRecord("1");
        QGuiApplication::clipboard()->setText("Ürün: Elma\r\nNo: 8690000000005 - DNO:9");
        w.imports->BellektenVeriOku21Click();
        QCOMPARE(column(w.TTAB(), Field::NM), (QStringList{"1", "8690000000005"}));
        QCOMPARE(w.TTAB().rowAt(1).TN2, QStringLiteral("DNO:9"));
        QCOMPARE(app.output.runs.size(), runs);
        if (runs) {
            QCOMPARE(app.output.runs.first().preview, preview);
            QCOMPARE(app.output.runs.first().job.rows.size(), size_t(1)); // the new record only
            QCOMPARE(app.output.runs.first().job.rows.front().NM, QStringLiteral("8690000000005"));
        }
    }

    void menuChoicesAreWritten() {
        App app;
        Tbarform& w = app.start();
        QVERIFY(w.imports->webprn1->isChecked());
        QVERIFY(!w.imports->webform1->isEnabled() && !w.imports->siradaki1->isEnabled());
        w.imports->webprw1->trigger();
        QVERIFY(w.imports->webprw1->isChecked() && !w.imports->webprn1->isChecked());
        QCOMPARE(IniFile(app.dir.file("barkod_ayarlar.ini")).readInteger("genel", "webyazdir", 0), 2);
        w.imports->webnnx->trigger();
        QCOMPARE(IniFile(app.dir.file("barkod_ayarlar.ini")).readInteger("genel", "webyazdir", 0), 3);
    }

    void textFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("Windows-1254, empty line kept") << QByteArray("\xDE"
                                                                     "1\r\n\r\n3\r\n")
                                                       << QStringList{"Ş1", "", "3"};
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF\xC4\x9E"
                                                             "2\n")
                                               << QStringList{"Ğ2"};
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                                 "1\0\r\0\n\0"
                                                 "2\0",
                                                 10)
                                   << QStringList{"1", "2"};
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0"
                                                 "1\0\n\0"
                                                 "2",
                                                 8)
                                   << QStringList{"1", "2"};
        QTest::newRow("blanks kept") << QByteArray(" 5 ") << QStringList{" 5 "};
        // Notepad saves UTF-8 without a mark today.
        QTest::newRow("UTF-8 without a mark") << QByteArray("\xC3\x9C"
                                                            "1\r\n\xC4\x9F\r\n")
                                              << QStringList{"Ü1", "ğ"};
        QTest::newRow("not UTF-8 after a UTF-8 sequence: Windows-1254")
            << QByteArray("\xC3\x9C\r\n\xFD") << QStringList{"Ã\u0153", "ı"};
        QTest::newRow("UTF-16 LE, CR alone, no final break") << QByteArray("\xFF\xFE"
                                                                           "1\0\r\0\x1E\x01",
                                                                           8)
                                                             << QStringList{"1", "Ğ"};
    }
    void textFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, numbers);
        App app;
        Tbarform& w = app.start();
        app.addRecord("önceki");
        writeFile(app.dir.file("liste.txt"), bytes);
        app.files.answers.push_back(app.dir.file("liste.txt"));
        w.imports->extdenVeriAl1Click();
        QCOMPARE(app.files.shown.first().filter, QStringLiteral("Text Dosyası (*.txt)"));
        QCOMPARE(column(w.TTAB(), Field::NM), QStringList{"önceki"} + numbers);
        QCOMPARE(w.TTAB().currentRow(), 0);
        QCOMPARE(w.TTAB().rowAt(1).ADET.value_or(0), 1.0);
        QCOMPARE(w.panelText(2), QStringLiteral("Kayıt Sayısı : %1").arg(numbers.size() + 1));
    }

    // A file that is no text adds nothing and says where it is wrong.
    void refusedTextFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("invalid UTF-8 after the mark") << QByteArray("\xEF\xBB\xBF"
                                                                    "1\r\n2\xC3(\r\n3\r\n")
                                                      << "2. satır geçerli UTF-8 değil";
        QTest::newRow("UTF-8 cut short at the end") << QByteArray("\xEF\xBB\xBF"
                                                                  "1\n\xE2\x82")
                                                    << "2. satır geçerli UTF-8 değil";
        QTest::newRow("UTF-16 with an odd byte") << QByteArray("\xFF\xFE"
                                                               "1\0\n\0"
                                                               "2",
                                                               7)
                                                 << "2. satırda tek kalmış bir bayt";
        QTest::newRow("NUL inside a line") << QByteArray("1\r\n2\r\n3\x00"
                                                         "4\r\n",
                                                         10)
                                           << "3. satırda NUL";
        QTest::newRow("NUL in UTF-16") << QByteArray("\xFE\xFF\0"
                                                     "1\0\0",
                                                     6)
                                       << "1. satırda NUL";
    }
    void refusedTextFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        App app;
        Tbarform& w = app.start();
        app.addRecord("önceki");
        writeFile(app.dir.file("liste.txt"), bytes);
        app.files.answers.push_back(app.dir.file("liste.txt"));
        QVERIFY(!runGuarded(app.messages, [&] { w.imports->extdenVeriAl1Click(); }));
        const QString text = app.messages.texts().value(0);
        QVERIFY2(text.contains("liste.txt") && text.contains(reason), qPrintable(text));
        QVERIFY2(text.contains("hiç kayıt eklenmedi"), qPrintable(text));
        QCOMPARE(column(w.TTAB(), Field::NM), QStringList{"önceki"});
    }

    // The system's own error texts are English: the user reads Turkish.
    void readErrorsAreTurkish() {
        if (!QFileInfo(QStringLiteral("/proc/self/mem")).isFile()) QSKIP("needs Linux /proc");
        App app;
        Tbarform& w = app.start();
        app.files.answers.push_back(QStringLiteral("/proc/self/mem")); // reading offset 0 fails (EIO)
        QVERIFY(!runGuarded(app.messages, [&] { w.imports->extdenVeriAl1Click(); }));
        const QString text = app.messages.texts().value(0);
        QVERIFY2(text.contains("Dosya okunamadı: mem") && text.contains("Disk okuma hatası"),
                 qPrintable(text));
        QCOMPARE(w.TTAB().recordCount(), 0);
    }

    void unreadableTextFileIsAnError() {
        App app;
        Tbarform& w = app.start();
        app.files.answers.push_back(app.dir.file("yok.txt"));
        QVERIFY(!runGuarded(app.messages, [&] { w.imports->extdenVeriAl1Click(); }));
        QVERIFY(app.messages.texts().first().contains("yok.txt"));
        QCOMPARE(w.TTAB().recordCount(), 0);
    }
};

QTEST_MAIN(TestImportWindows)
#include "test_import_windows.moc"
