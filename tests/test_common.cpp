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
    // Runs before each test function and puts the process default locale back to Turkish, because
    // iniDecimalsReadWithEitherSeparator sets it per row; without this reset a later test would
    // inherit the locale its last row chose.
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void codepageRoundTrip() {
        // Every Turkish letter has its own byte and comes back unchanged.
        const QString turkish = QStringLiteral("ÇĞİÖŞÜçğıöşü€");
        const QByteArray bytes = Codepage::encode1254(turkish);
        QCOMPARE(bytes, QByteArray("\xC7\xD0\xDD\xD6\xDE\xDC\xE7\xF0\xFD\xF6\xFE\xFC\x80"));
        QCOMPARE(Codepage::decode1254(bytes), turkish);
        // Checks all 256 single bytes: each decodes to something that encodes back to the very
        // same byte, so reading a file and writing it again alters no byte.
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            QCOMPARE(Codepage::encode1254(Codepage::decode1254(one)), one);
        }
    }

    // The width counts characters, one code page byte each, not UTF-16 units: a Turkish letter
    // takes one place, while the emoji, two UTF-16 units, becomes a single "?", so "a😀b" gives
    // three characters.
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

    // decodeText chooses the encoding from a leading byte order mark and drops the mark from the
    // result; bytes without a mark are read as code page 1254.
    void decodeTextByteOrderMarks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1254") << QByteArray("\xDE"
                                            "eker")
                              << "Şeker";
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF\xC5\x9E"
                                                 "eker")
                                   << "Şeker";
        // The UTF-16 rows give the length 6 explicitly because the data holds NUL bytes, which
        // would otherwise end the literal early and lose the last character.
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

    // CR LF, a lone LF and a lone CR each end a line; a break at the very end adds no empty line,
    // so "\r\n" yields one empty line and "" yields none.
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

    // Leading blanks, a sign, and "$" or "0x" hex prefixes are accepted; any trailing character, a
    // decimal point, an empty string, or a value past the int range (99999999999 exceeds
    // 2147483647) gives an empty optional.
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
        // value_or folds the empty optional into the sentinel so one int column can describe both
        // outcomes.
        QCOMPARE(TextRules::parseInteger(text).value_or(-999), expected);
    }

    // Exact ties go to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2); anything off
    // the tie rounds to the nearer integer, so 2.51 gives 3 and -0.4 gives 0.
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

    // shortestDecimal writes the given locale's decimal point without group separators; 0.1 + 0.2
    // is slightly above 0.3 in binary and prints as 0.3 at 15 digits. parseDecimal trims blanks
    // but accepts only that locale's separator and no grouping.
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

    // As the rows show, mm after hh is minutes and mm after dd is the month; nn is always minutes,
    // yy the last two year digits, zzz the milliseconds, and any other character is copied as it
    // stands.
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
        // 45 ms makes zzz print padded to three digits, "045".
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
        QCOMPARE(DateTimePattern::format(pattern, when), expected);
    }

    // Section and key names match regardless of case, blanks around key and value are trimmed, a
    // line without "=" is skipped, a key of the same name in another section is not used, and a
    // missing key or section yields the default.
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

    // Bytes before the first section are ignored; an integer value must parse as a whole ("abc"
    // and "2x" give the default), and under the Turkish default locale the comma in "2,5" reads as
    // 2.5.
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
    }

    // Stored decimals read the same under every locale, the C locale of a run
    // without LANG included; writing keeps the user's format.
    void iniDecimalsReadWithEitherSeparator_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("value"); // -1: the default
        // Every row below runs once under each of the three locales, the C locale with a point,
        // Turkish with a comma and US English with a point.
        const QList<std::pair<const char*, QLocale>> locales = {
            {"C", QLocale::c()},
            {"tr", QLocale(QLocale::Turkish, QLocale::Turkey)},
            {"en", QLocale(QLocale::English, QLocale::UnitedStates)}};
        for (const auto& [name, locale] : locales) {
            auto row = [&](const char* what, const QString& stored, double value) {
                QTest::addRow("%s, %s", name, what) << locale << stored << value;
            };
            row("comma", "50,5", 50.5);
            row("point", " 50.5 ", 50.5);
            // -1,25 × 10² = -125, so an exponent is accepted after a comma too.
            row("exponent", "-1,25E2", -125);
            // A value holding a group separator, or two commas, is refused outright and yields the
            // default -1 rather than a guessed number.
            row("both separators", "1.234,5", -1);
            row("two commas", "1,234,5", -1);
            row("no number", "5 mm", -1);
        }
    }
    void iniDecimalsReadWithEitherSeparator() {
        QFETCH(QLocale, locale);
        QFETCH(QString, stored);
        QFETCH(double, value);
        // Changes the process-wide default; init restores Turkish before the next test function.
        QLocale::setDefault(locale);
        TempProgramFolder dir;
        IniFile ini(dir.file("a.ini"));
        ini.writeString("AYARLAR", "bilgilerxxx", stored);
        QCOMPARE(ini.readFloat("AYARLAR", "bilgilerxxx", -1), value);
        ini.writeFloat("AYARLAR", "yeni", 2.879);
        // writeFloat uses the default locale's separator, storing "2,879" under Turkish and
        // "2.879" under C or English.
        QCOMPARE(ini.readString("AYARLAR", "yeni"), "2" + locale.decimalPoint() + "879");
    }

    // However many keys a start reads, the file is read and parsed once; a
    // change on disk is seen at the next read.
    void iniIsReadOncePerChange_data() {
        QTest::addColumn<QByteArray>("filler");
        QTest::newRow("keys only") << QByteArray();
        // 10 << 20 is 10 MiB of 'x' on one line; in the next row 5 << 20 copies of the two-byte
        // "\r\n" also make 10 MiB.
        QTest::newRow("a 10 MB line") << QByteArray("uzun=") + QByteArray(10 << 20, 'x') + "\r\n";
        QTest::newRow("10 MB of blank lines") << QByteArray("\r\n").repeated(5 << 20);
    }
    void iniIsReadOncePerChange() {
        QFETCH(QByteArray, filler);
        TempProgramFolder dir;
        const QString path = dir.file("barkod_ayarlar.ini");
        QByteArray text = "[genel]\r\n" + filler;
        // Keys k0 to k79, each holding its own index, so the read loop can check every value
        // against i.
        for (int i = 0; i < 80; ++i)
            text += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        // Writes the text and then sets the modification time explicitly, so the test decides the
        // timestamp instead of the clock.
        const auto rewrite = [&](const QDateTime& modified) {
            writeFile(path, text);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) &&
                    f.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        rewrite(QDateTime::currentDateTime().addSecs(-3600)); // written long before this start
        // The counters are static and shared by every IniFile; taking them before the loop lets
        // only this test's reads count.
        const int reads = IniFile::fileReads(), parses = IniFile::parses();
        for (int i = 0; i < 80; ++i) // one object per access, as the program asks
            QCOMPARE(IniFile(path).readInteger("genel", QStringLiteral("k%1").arg(i), -1), i);
        QCOMPARE(IniFile::fileReads() - reads, 1);
        QCOMPARE(IniFile::parses() - parses, 1);

        // Another program's writes: a new time; the same size and time again;
        // a new size with the time kept.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
        // Three rewrites follow: k0 changes from 0 to 7 with a new time; from 7 to 8 with size and
        // time both unchanged; from 8 to 90 with a new size but the same time. Each new value must
        // be read back.
        text.replace("k0=0\r\n", "k0=7\r\n");
        rewrite(now);
        QCOMPARE(IniFile(path).readInteger("genel", "k0", -1), 7);
        text.replace("k0=7\r\n", "k0=8\r\n");
        rewrite(now);
        QCOMPARE(IniFile(path).readInteger("genel", "k0", -1), 8);
        text.replace("k0=8\r\n", "k0=90\r\n");
        rewrite(now);
        QCOMPARE(IniFile(path).readInteger("genel", "k0", -1), 90);
    }

    // A write replaces a key's line in place, spelled as the call spells it; a new key goes after
    // the last key of its section, before the blank line; an unknown section goes at the end.
    // Comments, blank lines and other sections stay byte for byte, and text is written in 1254
    // because the file has no mark.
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
        // The 1254 byte written into the value decodes back to the Turkish letter.
        QCOMPARE(ini.readString("genel", "aktif_dosya"), QStringLiteral("Şablon.ini"));
    }

    // A file that starts with a UTF-8 mark and uses LF breaks keeps its mark after a write, and
    // fresh objects read both the old and the new values.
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

    // Reading a missing file gives the default without creating it; the first write creates the
    // file with CR LF breaks and stores true as 1.
    void iniMissingFileComesIntoBeingWithFirstWrite() {
        TempProgramFolder dir;
        IniFile ini(dir.file("yok.ini"));
        QCOMPARE(ini.readInteger("genel", "typex", 4), 4);
        QVERIFY(!ini.exists());
        ini.writeBool("genel", "c_auto_file", true);
        QCOMPARE(readFile(dir.file("yok.ini")), QByteArray("[genel]\r\nc_auto_file=1\r\n"));
    }

    // Writing into a folder that does not exist throws AppError instead of returning quietly.
    void iniWriteFailureIsAnError() {
        TempProgramFolder dir;
        IniFile ini(dir.file("no/such/folder/a.ini"));
        QVERIFY_THROWS_EXCEPTION(AppError, ini.writeInteger("genel", "typex", 1));
    }
};

// Generates a main that runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCommon)
#include "test_common.moc"
