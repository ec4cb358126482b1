// The workbook reader on real files: workbooks written by xlwt, openpyxl and
// libxlsxwriter (tests/fixtures/make_workbooks.py, and here), BIFF records
// edited by that script, and small packages written here for the cases those
// writers never produce.
#include "common/AppError.h"
#include "import/Workbook.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <sys/resource.h>

using Workbook::Cell;
using Parts = QMap<QString, QByteArray>; // part name → content; a null content leaves the part out

namespace {

// A cell as the tests spell it: its type's letter and its text ("N:2,5"),
// a "?" after a formula whose result the file does not hold.
QString spell(const Cell& c) {
    static const char letters[] = "-TNDBE"; // Empty, Text, Number, Date, Boolean, Error
    const QString unsure = c.unsure ? QStringLiteral("?") : QString();
    if (c.type == Cell::Type::Empty) return unsure;
    return QLatin1Char(letters[int(c.type)]) + QLatin1Char(':') + Workbook::cellText(c) + unsure;
}

QString rangeText(const Workbook::Range& r) {
    if (r.isEmpty()) return {};
    return Workbook::cellName(r.firstRow, r.firstColumn) + u':' + Workbook::cellName(r.lastRow, r.lastColumn);
}

// While alive, the process may take at most `bytes` more address space:
// reading beyond that fails.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(rlim_t bytes) {
        getrlimit(RLIMIT_AS, &m_old);
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() * 4096;
        const rlimit capped{used + bytes, m_old.rlim_max};
        setrlimit(RLIMIT_AS, &capped);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_old); }

private:
    rlimit m_old{};
};

struct Sheet {
    int sheets = 0;
    QString range;
    QStringList rows; // the spelled cells of each row, joined by "|"
    QList<int> indices;
};

// Everything the reader gives for the first sheet, as wide as `columns`
// (16 when not given; cells right of the used range are cut off).
Sheet readSheet(const QString& path, int columns = -1) {
    const auto reader = Workbook::open(path);
    Sheet s;
    s.sheets = reader->sheetCount();
    const Workbook::Range range = reader->readRows(columns < 0 ? 16 : columns, [&](const Workbook::Row& row) {
        QStringList spelled;
        for (const Cell& c : row.cells)
            spelled << spell(c);
        s.rows << spelled.join(u'|');
        s.indices << row.index;
        return true;
    });
    s.range = rangeText(range);
    if (columns < 0)
        for (QString& row : s.rows)
            row = row.section(u'|', 0, range.lastColumn - range.firstColumn);
    return s;
}

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray relationships(const QList<QByteArrayList>& rels) {
    QByteArray xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const QByteArrayList& r : rels)
        xml +=
            "<Relationship Id=\"" + r[0] + "\" Type=\"" + kRel + '/' + r[1] + "\" Target=\"" + r[2] + "\"/>";
    return xml + "</Relationships>";
}

QByteArray worksheet(const QByteArray& sheetData) {
    return "<worksheet xmlns=\"" + kMain + "\"><dimension ref=\"A1\"/><sheetData>" + sheetData +
           "</sheetData></worksheet>";
}

QByteArray styles(const QString& format) {
    // Style 1 carries the format: a built-in id, or a format code of our own.
    bool builtin = false;
    format.toInt(&builtin);
    const QByteArray id = builtin ? format.toLatin1() : QByteArray("164");
    QByteArray custom;
    if (!builtin && !format.isEmpty())
        custom = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" +
                 format.toHtmlEscaped().toUtf8() + "\"/></numFmts>";
    return "<styleSheet xmlns=\"" + kMain + "\">" + custom +
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
           "<cellXfs count=\"2\"><xf numFmtId=\"0\" xfId=\"0\"/><xf numFmtId=\"" +
           id + "\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
}

// A small package as Excel lays it out, the sheet holding `sheetData`;
// `changes` replace, add or leave out parts.
bool writeXlsx(const QString& path, const QByteArray& sheetData, const Parts& changes = {}) {
    Parts parts;
    parts["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    parts["_rels/.rels"] = relationships({{"rId1", "officeDocument", "xl/workbook.xml"}});
    parts["xl/workbook.xml"] =
        "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
        "\"><sheets><sheet name=\"Liste\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] = relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                         {"rId2", "sharedStrings", "sharedStrings.xml"},
                                                         {"rId3", "styles", "styles.xml"}});
    parts["xl/worksheets/sheet1.xml"] = worksheet(sheetData);
    parts["xl/sharedStrings.xml"] =
        "<sst xmlns=\"" + kMain +
        "\" count=\"3\" uniqueCount=\"3\"><si><t>Çay</t></si>"
        "<si><r><t xml:space=\"preserve\">Toz </t></r><r><rPr><b/></rPr><t>Şeker</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>okunuş</t></rPh></si><si><t/></si></sst>";
    parts["xl/styles.xml"] = styles(QString());
    for (auto it = changes.begin(); it != changes.end(); ++it)
        parts[it.key()] = it.value();

    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) return false;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (it.value().isNull()) continue;
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())) ||
            f.write(it.value()) != it.value().size())
            return false;
        f.close();
    }
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fixtures;
    int m_written = 0;

    QString fixture(const QString& name) const { return m_fixtures + u'/' + name; }
    QString written(const QByteArray& sheetData, const Parts& changes = {}) {
        const QString path = m_dir.filePath(QStringLiteral("written%1.xlsx").arg(++m_written));
        if (!writeXlsx(path, sheetData, changes)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_fixtures = m_dir.filePath(QStringLiteral("fixtures"));
        QVERIFY(QDir().mkpath(m_fixtures));
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(FIXTURE_SCRIPT), m_fixtures});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
                 python.readAllStandardError().constData());

        QCOMPARE(QProcess::execute(QStringLiteral(XLSXWRITER_BOOK), {fixture("xlsxwriter.xlsx")}), 0);
    }

    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void cellText_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        const int number = int(Cell::Type::Number), boolean = int(Cell::Type::Boolean);
        QTest::newRow("barcode as a number")
            << number << 8690000000001.0 << QString() << QDate() << "8690000000001";
        QTest::newRow("decimal comma") << number << 2.5 << QString() << QDate() << "2,5";
        QTest::newRow("15 significant digits") << number << 0.1 + 0.2 << QString() << QDate() << "0,3";
        QTest::newRow("large exponent") << number << 1e20 << QString() << QDate() << "1E20";
        QTest::newRow("date") << int(Cell::Type::Date) << 0.0 << QString() << QDate(2024, 3, 5)
                              << "05.03.2024";
        QTest::newRow("true") << boolean << 1.0 << QString() << QDate() << "DOĞRU";
        QTest::newRow("false") << boolean << 0.0 << QString() << QDate() << "YANLIŞ";
        QTest::newRow("error") << int(Cell::Type::Error) << 0.0 << "#DEĞER!" << QDate() << "#DEĞER!";
        QTest::newRow("empty ignores stale fields")
            << int(Cell::Type::Empty) << 5.0 << "x" << QDate(2024, 1, 1) << "";
    }
    void cellText() {
        QFETCH(int, type);
        QFETCH(double, number);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        Cell c;
        c.type = Cell::Type(type);
        c.number = number;
        c.text = text;
        c.date = date;
        QCOMPARE(Workbook::cellText(c), expected);
    }

    // The same sheet saved by two programs in both formats reads the same,
    // TRUE and FALSE included.
    void sample_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "sample.xls";
        QTest::newRow("xls, cells not in row order") << "sample_unordered.xls";
        QTest::newRow("xlsx") << "sample.xlsx";
    }
    void sample() {
        QFETCH(QString, file);
        const Sheet s = readSheet(fixture(file));
        QCOMPARE(s.sheets, 2);
        QCOMPARE(s.range, QStringLiteral("C3:H9"));
        const QStringList expected = {
            "T:Fiyat Listesi|||||",
            "T:Barkod|T:Ürün|T:Fiyat|T:Adet|T:Tarih|T:Saat",
            "N:8690000000001|T:Çay 1 kg|N:2,5|N:3|D:15.03.2024|T:12:30:00",
            "|T:Şeker|N:17,75|N:10|D:31.12.1999|",
            "|||||",
            "N:8690000000025|T:Un ĞÜŞİÖÇ ğüşıöç|N:1234567,891|N:0||T:23:59:59",
            "B:DOĞRU|B:YANLIŞ||||",
        };
        QCOMPARE(s.rows, expected);
        QCOMPARE(s.indices, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    }

    void columnsAndStop_data() { sample_data(); }
    void columnsAndStop() {
        QFETCH(QString, file);
        // Wider than the range: the extra cells are empty; narrower: cut off.
        QCOMPARE(readSheet(fixture(file), 8).rows.at(2),
                 QStringLiteral("N:8690000000001|T:Çay 1 kg|N:2,5|N:3|D:15.03.2024|T:12:30:00||"));
        QCOMPARE(readSheet(fixture(file), 2).rows.at(3), QStringLiteral("|T:Şeker"));

        const auto reader = Workbook::open(fixture(file));
        QList<int> seen;
        reader->readRows(3, [&](const Workbook::Row& row) {
            seen << row.index;
            return row.index < 2;
        });
        QCOMPARE(seen, (QList<int>{1, 2}));
        // A reader reads again from the top.
        seen.clear();
        reader->readRows(1, [&](const Workbook::Row& row) {
            seen << row.index;
            return true;
        });
        QCOMPARE(seen.size(), 7);
    }

    void xlsxCells_data() {
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("shared strings: plain, rich text runs without phonetics")
            << QByteArray(R"(<row r="2"><c r="B2" t="s"><v>0</v></c><c r="C2" t="s"><v>1</v></c></row>)")
            << "B2:C2" << QStringList{"T:Çay|T:Toz Şeker"};
        QTest::newRow("inline string runs")
            << QByteArray(
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><r><t>Un </t></r><r><t>1 kg</t></r></is></c></row>)")
            << "A1:A1" << QStringList{"T:Un 1 kg"};
        QTest::newRow("formula results, booleans, errors, ISO date")
            << QByteArray(
                   R"(<row r="1"><c r="A1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="B1"><f>1+2</f><v>3</v></c>)"
                   R"(<c r="C1" t="b"><v>1</v></c><c r="D1" t="b"><v>0</v></c><c r="E1" t="e"><v>#N/A</v></c>)"
                   R"(<c r="F1" t="d"><v>2024-03-15T10:00:00</v></c></row>)")
            << "A1:F1" << QStringList{"T:ab|N:3|B:DOĞRU|B:YANLIŞ|E:#N/A|D:15.03.2024"};
        QTest::newRow("numbers")
            << QByteArray(
                   R"(<row r="1"><c r="A1"><v>8690000000001</v></c><c r="B1" t="n"><v>2.5</v></c><c r="C1"><v>3</v></c>)"
                   R"(<c r="D1"><v>0.30000000000000004</v></c><c r="E1"><v>1E+20</v></c><c r="F1"><v>-0.5</v></c></row>)")
            << "A1:F1" << QStringList{"N:8690000000001|N:2,5|N:3|N:0,3|N:1E20|N:-0,5"};
        QTest::newRow("positions without r follow the previous cell and row")
            << QByteArray(
                   R"(<row><c><v>1</v></c><c><v>2</v></c></row><row r="3"><c r="C3"><v>3</v></c><c><v>4</v></c></row>)"
                   R"(<row><c r="b4"><v>5</v></c></row>)")
            << "A1:D4" << QStringList{"N:1|N:2||", "|||", "||N:3|N:4", "|N:5||"};
        QTest::newRow("cells without a value do not count")
            << QByteArray(
                   R"(<row r="1"><c r="A1" s="1"/><c r="Z1" t="s"/></row><row r="2" spans="1:9"><c r="B2"><v>7</v></c>)"
                   R"(<c r="C2" t="s"><v>2</v></c><c r="D2" t="str"><f>""</f><v></v></c><c r="E2" t="inlineStr"><is><t/></is></c>)"
                   R"(</row>)")
            << "B2:B2" << QStringList{"N:7"};
        QTest::newRow("formulas saved without a result count, marked")
            << QByteArray(R"(<row r="1"><c r="A1"><f>B1</f></c><c r="B1" t="str"><f t="shared" si="0"/></c>)"
                          R"(<c r="C1"><f>D1</f><v>0</v></c><c r="D1" t="str"><f>""</f><v></v></c></row>)")
            << "A1:C1" << QStringList{"?|?|N:0"};
        QTest::newRow("escaped characters")
            << QByteArray(
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><t>A_x000D_B_x005F_x0041_</t></is></c></row>)")
            << "A1:A1" << QStringList{"T:A\rB_x0041_"};
        QTest::newRow("empty sheet") << QByteArray(R"(<row r="1"><c r="A1" s="1"/></row>)") << ""
                                     << QStringList();
    }
    void xlsxCells() {
        QFETCH(QByteArray, sheetData);
        QFETCH(QString, range);
        QFETCH(QStringList, rows);
        const Sheet s = readSheet(written(sheetData));
        QCOMPARE(s.range, range);
        QCOMPARE(s.rows, rows);
    }

    // A number shows as a date when its style's format has a date part.
    void xlsxDates_data() {
        QTest::addColumn<QString>("format"); // built-in id or format code
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("built-in date") << "14" << false << QByteArray("45366") << "D:15.03.2024";
        QTest::newRow("built-in date and time keeps the date")
            << "22" << false << QByteArray("45366.99") << "D:15.03.2024";
        QTest::newRow("built-in time") << "20" << false << QByteArray("0.5") << "T:12:00:00";
        QTest::newRow("built-in mm:ss") << "45" << false << QByteArray("0.25") << "T:06:00:00";
        QTest::newRow("built-in number") << "2" << false << QByteArray("45366") << "N:45366";
        QTest::newRow("custom date") << "dd.mm.yyyy" << false << QByteArray("45366") << "D:15.03.2024";
        QTest::newRow("custom with locale and day name")
            << "[$-41F]d mmmm yyyy dddd" << false << QByteArray("45366") << "D:15.03.2024";
        QTest::newRow("month alone") << "mmmm" << false << QByteArray("45366") << "D:15.03.2024";
        QTest::newRow("minutes and seconds") << "mm:ss" << false << QByteArray("0.25") << "T:06:00:00";
        QTest::newRow("elapsed hours") << "[h]:mm" << false << QByteArray("0.25") << "T:06:00:00";
        QTest::newRow("AM/PM") << "h:mm AM/PM" << false << QByteArray("0.75") << "T:18:00:00";
        QTest::newRow("quoted d") << "0\" adet\"" << false << QByteArray("3") << "N:3";
        QTest::newRow("escaped d") << "0\\d" << false << QByteArray("3") << "N:3";
        QTest::newRow("colour") << "[Red]0.00;[Blue]-0.00" << false << QByteArray("3") << "N:3";
        QTest::newRow("general") << "General" << false << QByteArray("45366") << "N:45366";
        QTest::newRow("first day") << "14" << false << QByteArray("1") << "D:01.01.1900";
        QTest::newRow("before the leap day") << "14" << false << QByteArray("59") << "D:28.02.1900";
        QTest::newRow("leap day that never was") << "14" << false << QByteArray("60") << "T:29.02.1900";
        QTest::newRow("after the leap day") << "14" << false << QByteArray("61") << "D:01.03.1900";
        QTest::newRow("no day zero") << "14" << false << QByteArray("0") << "N:0";
        QTest::newRow("last day") << "14" << false << QByteArray("2958465") << "D:31.12.9999";
        QTest::newRow("1904: day zero") << "14" << true << QByteArray("0") << "D:01.01.1904";
        QTest::newRow("1904") << "14" << true << QByteArray("43904") << "D:15.03.2024";
    }
    void xlsxDates() {
        QFETCH(QString, format);
        QFETCH(bool, date1904);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        Parts parts{{"xl/styles.xml", styles(format)}};
        if (date1904)
            parts["xl/workbook.xml"] =
                "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                "\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"L\" sheetId=\"1\" r:id=\"rId1\"/>"
                "</sheets></workbook>";
        // Style 0 beside it: the format belongs to the cell's own style.
        const Sheet s = readSheet(written("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>" + value +
                                              "</v></c><c r=\"B1\"><v>" + value + "</v></c></row>",
                                          parts));
        QCOMPARE(s.rows.size(), 1);
        const QStringList cells = s.rows.first().split(u'|');
        QCOMPARE(cells.value(0), expected);
        QVERIFY2(cells.value(1).startsWith(u"N:"), qPrintable(cells.value(1)));
    }

    // How the first sheet is found in the package.
    void xlsxPackage_data() {
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QString>("first");
        const QByteArray second =
            worksheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ikinci</t></is></c></row>)");
        auto book = [](const QByteArray& sheets, const QByteArray& prefix = "r") -> QByteArray {
            return "<workbook xmlns=\"" + kMain + "\" xmlns:" + prefix + "=\"" + kRel + "\"><sheets>" +
                   sheets + "</sheets></workbook>";
        };
        QTest::newRow("relative target") << Parts{} << 1 << "T:Çay";
        QTest::newRow("absolute target")
            << Parts{{"xl/_rels/workbook.xml.rels",
                      relationships({{"rId1", "worksheet", "/xl/worksheets/sheet1.xml"},
                                     {"rId2", "sharedStrings", "/xl/sharedStrings.xml"}})}}
            << 1 << "T:Çay";
        QTest::newRow("target with .. and an escaped space")
            << Parts{{"xl/_rels/workbook.xml.rels",
                      relationships({{"rId1", "worksheet", "../xl/data/first%20sheet.xml"},
                                     {"rId2", "sharedStrings", "sharedStrings.xml"}})},
                     {"xl/data/first sheet.xml",
                      worksheet(R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)")}}
            << 1 << "T:Toz Şeker";
        QTest::newRow("first in the workbook's order, not by id")
            << Parts{{"xl/workbook.xml",
                      book(
                          R"(<sheet name="B" sheetId="2" r:id="rId7"/><sheet name="A" sheetId="1" r:id="rId1"/>)")},
                     {"xl/_rels/workbook.xml.rels",
                      relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                     {"rId7", "worksheet", "worksheets/sheet2.xml"}})},
                     {"xl/worksheets/sheet2.xml", second}}
            << 2 << "T:ikinci";
        QTest::newRow("another prefix for relationship ids")
            << Parts{{"xl/workbook.xml", book(R"(<sheet name="A" sheetId="1" rel:id="rId1"/>)", "rel")}} << 1
            << "T:Çay";
        QTest::newRow("no package relationships") << Parts{{"_rels/.rels", QByteArray()}} << 1 << "T:Çay";
        QTest::newRow("workbook in another folder")
            << Parts{{"_rels/.rels", relationships({{"rId1", "officeDocument", "/book/main.xml"}})},
                     {"book/main.xml", book(R"(<sheet name="A" sheetId="1" r:id="rId1"/>)")},
                     {"book/_rels/main.xml.rels", relationships({{"rId1", "worksheet", "s.xml"}})},
                     {"book/s.xml", second}}
            << 1 << "T:ikinci";
        QTest::newRow("no shared strings, no styles")
            << Parts{{"xl/_rels/workbook.xml.rels",
                      relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"}})},
                     {"xl/worksheets/sheet1.xml", second}}
            << 1 << "T:ikinci";
        QTest::newRow("no sheets") << Parts{{"xl/workbook.xml", book("")}} << 0 << "";
    }
    void xlsxPackage() {
        QFETCH(Parts, parts);
        QFETCH(int, sheets);
        QFETCH(QString, first);
        const Sheet s = readSheet(written(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", parts));
        QCOMPARE(s.sheets, sheets);
        QCOMPARE(s.rows.value(0), first);
    }

    // A formula gives the result saved with it. Where the file holds none, or
    // asks to be calculated when opened and holds 0 or empty text, the cell
    // still counts and is marked.
    void formulas_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("xls: number, text, TRUE, error, empty text, text missing, 0 to be calculated, "
                      "text after a shared formula, text going on two bytes wide in a CONTINUE")
            << "formulas.xls"
            << "A1:J1" << QStringList{"N:8690000000001|T:Çay Ğ|B:DOĞRU|E:#DIV/0!||?|N:0?|T:Un|T:ABĞÜ|N:5"};
        QTest::newRow("xlsx by openpyxl: no results saved")
            << "formulas.xlsx"
            << "A1:E2" << QStringList{"?|N:869000000|T:0017|?|B:DOĞRU", "T:8690000000024|T:Un|||"};
        QTest::newRow("xlsx by libxlsxwriter: 0 saved, recalculation on load asked")
            << "xlsxwriter.xlsx"
            << "A1:D1" << QStringList{"N:0?|N:6|T:Çay|B:YANLIŞ"};
    }
    void formulas() {
        QFETCH(QString, file);
        QFETCH(QString, range);
        QFETCH(QStringList, rows);
        const Sheet s = readSheet(fixture(file));
        QCOMPARE(s.range, range);
        QCOMPARE(s.rows, rows);
    }

    // The first worksheet is the first sheet that is a worksheet; chart,
    // macro and dialog sheets are not counted.
    void firstWorksheet_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Parts>("parts"); // written here when the file is empty
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QString>("first");
        const QByteArray book =
            "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
            "\"><sheets><sheet name=\"D\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"L\" sheetId=\"2\" "
            "r:id=\"rId2\"/></sheets></workbook>";
        QTest::newRow("xls, chart sheet first") << "chart_first.xls" << Parts{} << 1 << "T:liste";
        QTest::newRow("xls, macro sheet first") << "macro_first.xls" << Parts{} << 1 << "T:liste";
        QTest::newRow("xls, dialog sheet first") << "dialog_first.xls" << Parts{} << 1 << "T:liste";
        QTest::newRow("xls, only a chart sheet") << "only_chart.xls" << Parts{} << 0 << "";
        QTest::newRow("xlsx, chart sheet first") << "chart_first.xlsx" << Parts{} << 1 << "T:liste";
        QTest::newRow("xlsx, only a chart sheet") << "only_chart.xlsx" << Parts{} << 0 << "";
        QTest::newRow("xlsx, dialog sheet first")
            << ""
            << Parts{{"xl/workbook.xml", book},
                     {"xl/_rels/workbook.xml.rels",
                      relationships({{"rId1", "dialogsheet", "dialogsheets/sheet1.xml"},
                                     {"rId2", "worksheet", "worksheets/sheet1.xml"},
                                     {"rId3", "sharedStrings", "sharedStrings.xml"}})},
                     {"xl/dialogsheets/sheet1.xml", worksheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}}
            << 1 << "T:Çay";
    }
    void firstWorksheet() {
        QFETCH(QString, file);
        QFETCH(Parts, parts);
        QFETCH(int, sheets);
        QFETCH(QString, first);
        const Sheet s =
            readSheet(file.isEmpty() ? written(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", parts)
                                     : fixture(file));
        QCOMPARE(s.sheets, sheets);
        QCOMPARE(s.rows.value(0), first);
    }

    // Memory follows what the file holds, not what it claims: an .xls whose
    // DIMENSION record spans the whole grid, a shared string far longer than
    // a cell holds (cut to Excel's 32,767 characters).
    void boundedMemory() {
        const AddressSpaceCap cap(128 << 20);
        const Sheet grid = readSheet(fixture("grid.xls"));
        QCOMPARE(grid.range, QStringLiteral("A1:B2"));
        QCOMPARE(grid.rows, (QStringList{"T:ilk|", "|N:2"}));

        const auto reader = Workbook::open(fixture("long_string.xlsx"));
        QString text;
        reader->readRows(1, [&](const Workbook::Row& row) {
            text = row.cells[0].text;
            return true;
        });
        QCOMPARE(text.size(), 32767);
        QCOMPARE(text.count(u'A') + text.count(u'B'), text.size());
    }

    // Whatever is wrong with the file, the user learns which file and why.
    void badInput_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("sheetData"); // written here when not null
        QTest::addColumn<QString>("reason");
        const QString damaged = "Dosya bozuk ya da eksik.", encrypted = "Dosya şifreli",
                      foreign = "Excel çalışma kitabı değil";
        QTest::newRow("missing") << "yok.xlsx" << QByteArray() << "Dosya bulunamadı.";
        QTest::newRow("empty") << "empty.xlsx" << QByteArray() << "Dosya boş.";
        QTest::newRow("random bytes") << "random.xls" << QByteArray() << foreign;
        QTest::newRow("text named .xls") << "text.xls" << QByteArray() << foreign;
        QTest::newRow("zip of something else") << "notes.xlsx" << QByteArray() << foreign;
        QTest::newRow("Word package") << "document.xlsx" << QByteArray() << foreign;
        QTest::newRow("compound file without a workbook") << "compound.xls" << QByteArray() << foreign;
        QTest::newRow("truncated zip") << "truncated.xlsx" << QByteArray() << damaged;
        QTest::newRow("sheet part cut short") << "cut_sheet.xlsx" << QByteArray() << damaged;
        QTest::newRow("compressed sheet data overwritten") << "garbled.xlsx" << QByteArray() << damaged;
        QTest::newRow("encrypted xlsx") << "encrypted.xlsx" << QByteArray() << encrypted;
        QTest::newRow("xls with a password") << "protected.xls" << QByteArray() << encrypted;
        QTest::newRow("xls with encrypted records") << "protected_scrambled.xls" << QByteArray() << encrypted;
        QTest::newRow("xls password after other records")
            << "protected_late.xls" << QByteArray() << encrypted;
        const QString bomb = "sıkıştırma bombası";
        QTest::newRow("sheet inflating to a run of blanks") << "bomb_blanks.xlsx" << QByteArray() << bomb;
        QTest::newRow("shared string inflating to a run of one letter")
            << "bomb_string.xlsx" << QByteArray() << bomb;
        QTest::newRow("shared string out of range")
            << "" << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)") << damaged;
        QTest::newRow("number that is none")
            << "" << QByteArray(R"(<row r="1"><c r="A1"><v>12a</v></c></row>)") << damaged;
        QTest::newRow("bad cell reference")
            << "" << QByteArray(R"(<row r="1"><c r="1A"><v>1</v></c></row>)") << damaged;
        QTest::newRow("rows out of order")
            << ""
            << QByteArray(R"(<row r="5"><c r="A5"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)")
            << damaged;
        QTest::newRow("not well-formed")
            << "" << QByteArray(R"(<row r="1"><c r="A1"><v>1</c></row>)") << damaged;
    }
    void badInput() {
        QFETCH(QString, file);
        QFETCH(QByteArray, sheetData);
        QFETCH(QString, reason);
        const QString path = sheetData.isNull() ? fixture(file) : written(sheetData);
        try {
            readSheet(path);
            QFAIL("read without complaint");
        } catch (const AppError& e) {
            QVERIFY2(e.message().startsWith("\r\nExcel dosyası okunamadı: " + QFileInfo(path).fileName() +
                                            "\r\n\r\n"),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
