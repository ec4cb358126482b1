// Numeric pictures, EAN-8 check digits and the numerators' rules.
#include "common/NumericPicture.h"
#include "common/TextRules.h"
#include "numbering/Ean8.h"
#include "numbering/Numerators.h"
#include "printing/Barcode.h"
#include "support/TestSupport.h"

#include <QtTest>

class TestNumbering : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // FormatFloat's rules, with Turkish separators ("," decimal, "." grouping).
    void numericPicture_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");
        // The documented examples: each picture with 1234, -1234, 0.5 and 0.
        const struct {
            const char* picture;
            const char* results[4];
        } documented[] = {
            {"", {"1234", "-1234", "0,5", "0"}},
            {"0", {"1234", "-1234", "1", "0"}},
            {"0.00", {"1234,00", "-1234,00", "0,50", "0,00"}},
            {"#.##", {"1234", "-1234", ",5", ""}},
            {"#,##0.00", {"1.234,00", "-1.234,00", "0,50", "0,00"}},
            {"#,##0.00;(#,##0.00)", {"1.234,00", "(1.234,00)", "0,50", "0,00"}},
            {"#,##0.00;;Zero", {"1.234,00", "-1.234,00", "0,50", "Zero"}},
            {"0.000E+00", {"1,234E+03", "-1,234E+03", "5,000E-01", "0,000E+00"}},
            {"#.###E-0", {"1,234E3", "-1,234E3", "5E-1", "0E0"}},
        };
        const double values[] = {1234, -1234, 0.5, 0};
        for (const auto& d : documented)
            for (int i = 0; i < 4; ++i)
                QTest::addRow("'%s' %g", d.picture, values[i]) << values[i] << d.picture << d.results[i];
        // Zeros pad and never cut.
        QTest::newRow("pads 1") << 1.0 << "0000"
                                << "0001";
        QTest::newRow("exact 1000") << 1000.0 << "0000"
                                    << "1000";
        QTest::newRow("never cuts") << 12345.0 << "0000"
                                    << "12345";
        QTest::newRow("negative, one section") << -2.0 << "0000"
                                               << "-0002";
        QTest::newRow("leftmost 0 sets the digits shown") << 5.0 << "#0#"
                                                          << "05";
        QTest::newRow("optional decimals") << 1.5 << "0.0#"
                                           << "1,5";
        QTest::newRow("rounds half away from zero") << 2.345 << "0.00"
                                                    << "2,35";
        QTest::newRow("rounds up into a new digit") << 9.996 << "0.00"
                                                    << "10,00";
        // A "," anywhere asks for grouping; literals stay where they stand.
        QTest::newRow("comma after the digits") << 12345.0 << "0,"
                                                << "12.345";
        QTest::newRow("comma between zeros") << 1234567.0 << "0,0.0"
                                             << "1.234.567,0";
        QTest::newRow("quoted text before, grouped") << 1234.0 << "'No: '#,##0"
                                                     << "No: 1.234";
        QTest::newRow("text after, grouped") << 1234567.0 << "#,##0\" adet\""
                                             << "1.234.567 adet";
        QTest::newRow("literal among grouped digits") << 1234567.0 << "#,##0'-'00"
                                                      << "1.234.5-67";
        QTest::newRow("literal among digits") << 1234.0 << "00-00"
                                              << "12-34";
        QTest::newRow("a second point is ignored") << 1.5 << "0.0.0"
                                                   << "1,50";
        // Scientific notation: the integer places fix the exponent.
        QTest::newRow("E+ with two digits") << 1234567.0 << "0.00E+00"
                                            << "1,23E+06";
        QTest::newRow("two integer places") << 2222.22 << "00.0E+0"
                                            << "22,2E+2";
        QTest::newRow("four integer places") << 2222.22 << "0000.00E+00"
                                             << "2222,22E+00";
        QTest::newRow("e- small") << 0.000123 << "0.00e-00"
                                  << "1,23e-04";
        QTest::newRow("rounding carries into the exponent") << 9.96 << "0.0E+0"
                                                            << "1,0E+1";
        QTest::newRow("E without a sign is text") << 5.0 << "0E"
                                                  << "5E";
        // Sections.
        QTest::newRow("negative section") << -5.0 << "0;(0)"
                                          << "(5)";
        QTest::newRow("zero section") << 0.0 << "0;-0;'sıfır'"
                                      << "sıfır";
        QTest::newRow("empty negative section uses the first") << -3.0 << "00;"
                                                               << "-03";
        QTest::newRow("empty first section: general form") << 7.0 << ";0"
                                                           << "7";
        QTest::newRow("more than 18 integer digits: general form") << 1e20 << "0"
                                                                   << "1E20";
    }
    void numericPicture() {
        QFETCH(double, value);
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        QCOMPARE(NumericPicture::format(value, picture), expected);
    }

    // The general number form with 15 digits, as FloatToStr writes it.
    void generalForm_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1E20") << 1e20 << "1E20";
        QTest::newRow("1,5E-7") << 1.5e-7 << "1,5E-7";
        QTest::newRow("smallest fixed") << 0.00001 << "0,00001";
        QTest::newRow("negative fixed") << -0.0000123 << "-0,0000123";
        QTest::newRow("below 0,00001") << 0.000001 << "1E-6";
        QTest::newRow("negative exponent, negative value") << -2.5e-10 << "-2,5E-10";
        QTest::newRow("15 integer digits") << 123456789012345.0 << "123456789012345";
        QTest::newRow("16 integer digits") << 1234567890123456.0 << "1,23456789012346E15";
        QTest::newRow("15 significant digits") << 0.1 + 0.2 << "0,3";
        QTest::newRow("plain") << 2.879 << "2,879";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void generalForm() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(TextRules::shortestDecimal(value), expected);
    }

    void ean8CheckDigits_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("code");
        QTest::newRow("1234567") << "1234567"
                                 << "12345670";
        QTest::newRow("0000001") << "0000001"
                                 << "00000017";
        QTest::newRow("9999999") << "9999999"
                                 << "99999995";
        QTest::newRow("padded") << "25121"
                                << "00251211";
        QTest::newRow("date run") << "504"
                                  << "00005043";
    }
    void ean8CheckDigits() {
        QFETCH(QString, body);
        QFETCH(QString, code);
        QCOMPARE(Ean8::code(body), code);
        QVERIFY(Barcode::encode(Barcode::Ean8, code).ok()); // zint accepts the check digit
    }

    void eanBodies() {
        Numerators::Ean normal{1, 3, false};
        QCOMPARE(normal.body(1), QStringLiteral("2"));
        Numerators::Ean fixed{2512, 12, true};
        QCOMPARE(fixed.body(10), QStringLiteral("251210"));
        QCOMPARE(Ean8::code(fixed.body(10)), QStringLiteral("02512105"));
        QVERIFY(!fixed.firstTooLong());
        QCOMPARE(Numerators::Ean({2512, 1000, true}).firstTooLong().value_or(0), 1000);
        QCOMPARE(Numerators::Ean({1234567, 1, true}).firstTooLong().value_or(0), 1);
        QVERIFY(!Numerators::Ean({1234567, 1, false}).firstTooLong());
        QVERIFY(Numerators::Ean({9999999, 1, false}).overflows());
        QVERIFY(!Numerators::Ean({9999998, 1, false}).overflows());
    }
};

QTEST_MAIN(TestNumbering)
#include "test_numbering.moc"
