// Text files and the clipboard as label records.
#include "common/AppError.h"
#include "import/BatchFiles.h"
#include "import/ClipboardRead.h"
#include "support/TestSupport.h"

#include <QtTest>

class TestImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void parsedClipboard_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dnoToDn");
        QTest::addColumn<QStringList>("record"); // empty: nothing added
        QTest::newRow("number and reference") << "Konu: Kira sözleşmesi\r\nNo: 12345 - DNO:7" << false
                                              << QStringList{"12345", "Kira sözleşmesi", "DNO:7"};
        QTest::newRow("DNO >> DN") << "Konu: Kira sözleşmesi\r\nNo: 12345 - DNO:7" << true
                                   << QStringList{"12345", "Kira sözleşmesi", "DN:7"};
        QTest::newRow("DNO >> DN in any case")
            << "a\nNo: 1 - DNO:dno" << true << QStringList{"1", "", "DN:DN"};
        QTest::newRow("no reference") << "Konu: X\nNo: 12345" << false << QStringList{"12345", "X", ""};
        QTest::newRow("DNO before the colon") << "Konu: X\nDNO 5: 12345" << false << QStringList{};
        QTest::newRow("nothing between colon and DNO") << "Konu: X\nNo:DNO1" << false << QStringList{};
        QTest::newRow("no colon on line 2") << "Konu: X\n12345" << false << QStringList{};
        QTest::newRow("one line") << "No: 12345" << false << QStringList{};
        QTest::newRow("lower-case dno is no reference")
            << "K\nNo: 123 - dno:4" << false << QStringList{"123 - dno:4", "", ""};
        QTest::newRow("no colon on line 1") << "Başlık\nNo: 9" << false << QStringList{"9", "", ""};
    }
    void parsedClipboard() {
        QFETCH(QString, text);
        QFETCH(bool, dnoToDn);
        QFETCH(QStringList, record);
        const auto p = ClipboardRead::parse(text, dnoToDn);
        const QStringList got = p ? QStringList{p->number, p->description, p->reference} : QStringList{};
        QCOMPARE(got, record);
    }

    void clipboardBuffer_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("buffer");
        QTest::newRow("trimmed, CR LF one break") << "\r\n 8691234000014\r\nx\r\n" << "8691234000014\nx";
        QTest::newRow("a lone CR is a break") << "a\rb" << "a\nb";
        QTest::newRow("line and paragraph separators") << QString::fromUtf8("a\u2028b\u2029c") << "a\nb\nc";
        QTest::newRow("no-break space is a blank") << QString::fromUtf8("a\u00a0b") << "a b";
        QTest::newRow("control characters at the ends") << "\x01\tab\x1f" << "ab";
    }
    void clipboardBuffer() {
        QFETCH(QString, clipboard);
        QFETCH(QString, buffer);
        QCOMPARE(ClipboardRead::bufferText(clipboard), buffer);
    }

    void stockExReplacesAllOrNothing() {
        TempProgramFolder dir;
        RecordTable t;
        openDefaultFile(t, dir);
        t.appendWithValues({"eski"});
        BatchFiles::replaceWithStockEx(t, {{"8691", "GOFRET"}, {"8692", "BAL"}});
        QCOMPARE(column(t, Field::NM), (QStringList{"8691", "8692"}));
        QCOMPARE(column(t, Field::TN), (QStringList{"GOFRET", "BAL"}));
        // A record the file refuses takes back the whole load.
        t.addBeforePostHook([](LabelRecord& r) {
            if (r.NM == QLatin1String("8694")) throw AppError(QStringLiteral("\r\nDisk dolu."));
        });
        QVERIFY_THROWS_EXCEPTION(AppError, BatchFiles::replaceWithStockEx(t, {{"8693", "a"}, {"8694", "b"}}));
        QCOMPARE(column(t, Field::NM), (QStringList{"8691", "8692"}));
    }
};

QTEST_MAIN(TestImport)
#include "test_import.moc"
