// Code page, ini files, number and date rules.
#include "common/AppError.h"
#include "common/Codepage.h"
#include "common/DateTimePattern.h"
#include "common/IniFile.h"
#include "common/TextRules.h"
#include "support/TestSupport.h"

#include <QtTest>

class TestCommon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void codepageRoundTrip() {
        // Every Turkish letter has its own byte and comes back unchanged.
        const QString turkish = QStringLiteral("ÇĞİÖŞÜçğıöşü€");
        const QByteArray bytes = Codepage::encode1254(turkish);
        QCOMPARE(bytes, QByteArray("\xC7\xD0\xDD\xD6\xDE\xDC\xE7\xF0\xFD\xF6\xFE\xFC\x80"));
        QCOMPARE(Codepage::decode1254(bytes), turkish);
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            QCOMPARE(Codepage::encode1254(Codepage::decode1254(one)), one);
        }
    }

    void fitToField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << "Elma" << 10 << "Elma";
        QTest::newRow("cut to width") << "0123456789AB" << 10 << "0123456789";
        QTest::newRow("turkish kept, one byte each") << "ŞŞŞŞŞ" << 3 << "ŞŞŞ";
        QTest::newRow("outside code page becomes ?") << QString::fromUtf8("Ω中x") << 10 << "??x";
        QTest::newRow("surrogate pair is one ?") << QString::fromUtf8("a😀b") << 10 << "a?b";
    }
    void fitToField() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(Codepage::fitToField(text, width), expected);
    }

    void decodeTextByteOrderMarks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1254") << QByteArray("\xDE"
                                            "eker")
                              << "Şeker";
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF\xC5\x9E"
                                                 "eker")
                                   << "Şeker";
        QTest::newRow("utf-16 le bom") << QByteArray("\xFF\xFE\x5E\x01"
                                                     "e\0",
                                                     6)
                                       << "Şe";
        QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF\x01\x5E\0"
                                                     "e",
                                                     6)
                                       << "Şe";
    }
    void decodeTextByteOrderMarks() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(Codepage::decodeText(bytes), expected);
    }

    void splitLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("final break adds no line") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("empty lines kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        QTest::newRow("mixed breaks") << "a\nb\rc" << QStringList{"a", "b", "c"};
        QTest::newRow("lone break") << "\r\n" << QStringList{""};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void splitLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(Codepage::splitLines(text), lines);
    }

    void parseInteger_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -999 stands for "no integer"
        QTest::newRow("plain") << "12" << 12;
        QTest::newRow("leading blanks and sign") << "  -7" << -7;
        QTest::newRow("plus") << "+3" << 3;
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("0x hex") << "0x10" << 16;
        QTest::newRow("trailing blank refused") << "5 " << -999;
        QTest::newRow("letters refused") << "5a" << -999;
        QTest::newRow("decimal refused") << "1.5" << -999;
        QTest::newRow("empty refused") << "" << -999;
        QTest::newRow("overflow refused") << "99999999999" << -999;
    }
    void parseInteger() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(TextRules::parseInteger(text).value_or(-999), expected);
    }

    void roundHalfEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("2.51") << 2.51 << 3.0;
        QTest::newRow("-0.4") << -0.4 << 0.0;
    }
    void roundHalfEven() {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(TextRules::roundHalfEven(value), expected);
    }

    void decimalsFollowTheLocale() {
        const QLocale tr(QLocale::Turkish, QLocale::Turkey);
        const QLocale c = QLocale::c();
        QCOMPARE(TextRules::shortestDecimal(2.879, tr), QStringLiteral("2,879"));
        QCOMPARE(TextRules::shortestDecimal(26, tr), QStringLiteral("26"));
        QCOMPARE(TextRules::shortestDecimal(1234567.5, tr),
                 QStringLiteral("1234567,5"));                                     // no thousands separator
        QCOMPARE(TextRules::shortestDecimal(0.1 + 0.2, c), QStringLiteral("0.3")); // 15 digits
        QCOMPARE(TextRules::parseDecimal(QStringLiteral(" 2,879 "), tr).value_or(-1), 2.879);
        QVERIFY(!TextRules::parseDecimal(QStringLiteral("2.879"), tr)); // the other separator does not parse
        QVERIFY(!TextRules::parseDecimal(QStringLiteral("1.234,5"), tr));
        QVERIFY(!TextRules::parseDecimal(QStringLiteral("abc"), tr));
        QCOMPARE(TextRules::parseDecimal(QStringLiteral("-3"), c).value_or(0), -3.0);
    }

    void dateTimePattern_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // 5 March 2024, 14:07:09.045
        QTest::newRow("designed long") << "dd.mm.yyyy hh:mm"
                                       << "05.03.2024 14:07";
        QTest::newRow("designed short") << "dd.mm.yyyy"
                                        << "05.03.2024";
        QTest::newRow("nn minutes, ss seconds") << "hh:nn:ss"
                                                << "14:07:09";
        QTest::newRow("two-digit year, milliseconds") << "yy-zzz"
                                                      << "24-045";
        QTest::newRow("month after day, not minutes") << "hh dd/mm"
                                                      << "14 05/03";
        QTest::newRow("other characters copied") << "Tarih: dd"
                                                 << "Tarih: 05";
        QTest::newRow("empty") << ""
                               << "";
    }
    void dateTimePattern() {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
        QCOMPARE(DateTimePattern::format(pattern, when), expected);
    }

    void iniReadsWithoutRegardToCase() {
        TempProgramFolder dir;
        writeFile(dir.file("a.ini"), "[Genel]\r\n  TypeX =  3  \r\nbad line\r\n[other]\r\ntypex=9\r\n");
        IniFile ini(dir.file("a.ini"));
        QCOMPARE(ini.readInteger("genel", "typex", 0), 3);
        QCOMPARE(ini.readString("GENEL", "TYPEX"), QStringLiteral("3"));
        QCOMPARE(ini.readInteger("genel", "missing", 42), 42);
        QCOMPARE(ini.readInteger("nosection", "typex", 7), 7);
        QVERIFY(ini.hasKey("OTHER", "TypeX"));
    }

    void iniValuesThatDoNotParseGiveTheDefault() {
        TempProgramFolder dir;
        writeFile(dir.file("a.ini"),
                  "\x01\x02garbage\xFF\r\n[genel]\r\ntypex=abc\r\nrapor_turu=2x\r\nc_auto_file=5\r\n"
                  "w=2,5\r\n");
        IniFile ini(dir.file("a.ini"));
        QCOMPARE(ini.readInteger("genel", "typex", 0), 0);
        QCOMPARE(ini.readInteger("genel", "rapor_turu", 1), 1);
        QCOMPARE(ini.readBool("genel", "c_auto_file", false), true); // any non-zero is true
        QCOMPARE(ini.readFloat("genel", "w", 0), 2.5);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(ini.readFloat("genel", "w", -1), -1.0); // written with a decimal comma, read with a point
    }

    void iniWriteKeepsEveryOtherLine() {
        TempProgramFolder dir;
        const QByteArray original = "; yorum\r\n[genel]\r\nTYPEX=1\r\naktif_dosya=\xDE"
                                    "ablon.ini\r\n\r\n"
                                    "[sql]\r\nserver=x\r\n";
        writeFile(dir.file("a.ini"), original);
        IniFile ini(dir.file("a.ini"));
        ini.writeInteger("genel", "typex", 3);         // replaced in place
        ini.writeString("GENEL", "yeni", "Çay Şeker"); // appended to its section
        ini.writeString("eanx", "e1", "5");            // new section at the end
        QCOMPARE(readFile(dir.file("a.ini")),
                 QByteArray("; yorum\r\n[genel]\r\ntypex=3\r\naktif_dosya=\xDE"
                            "ablon.ini\r\nyeni=\xC7"
                            "ay \xDE"
                            "eker\r\n\r\n[sql]\r\nserver=x\r\n[eanx]\r\ne1=5\r\n"));
        QCOMPARE(ini.readString("genel", "aktif_dosya"), QStringLiteral("Şablon.ini"));
    }

    void iniKeepsAUtf8FileInUtf8() {
        TempProgramFolder dir;
        writeFile(dir.file("a.ini"), "\xEF\xBB\xBF[genel]\nad=\xC5\x9E"
                                     "eker\n");
        IniFile ini(dir.file("a.ini"));
        QCOMPARE(ini.readString("genel", "ad"), QStringLiteral("Şeker"));
        ini.writeString("genel", "soyad", "Ğ");
        const QByteArray bytes = readFile(dir.file("a.ini"));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(IniFile(dir.file("a.ini")).readString("genel", "soyad"), QStringLiteral("Ğ"));
        QCOMPARE(IniFile(dir.file("a.ini")).readString("genel", "ad"), QStringLiteral("Şeker"));
    }

    void iniMissingFileComesIntoBeingWithFirstWrite() {
        TempProgramFolder dir;
        IniFile ini(dir.file("yok.ini"));
        QCOMPARE(ini.readInteger("genel", "typex", 4), 4);
        QVERIFY(!ini.exists());
        ini.writeBool("genel", "c_auto_file", true);
        QCOMPARE(readFile(dir.file("yok.ini")), QByteArray("[genel]\r\nc_auto_file=1\r\n"));
    }

    void iniWriteFailureIsAnError() {
        TempProgramFolder dir;
        IniFile ini(dir.file("no/such/folder/a.ini"));
        QVERIFY_THROWS_EXCEPTION(AppError, ini.writeInteger("genel", "typex", 1));
    }
};

QTEST_GUILESS_MAIN(TestCommon)
#include "test_common.moc"
