// Address labels: title lines, order states, and accounts with their
// addresses as label records.
#include "common/AppError.h"
#include "erp/AddressLabels.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {
QList<QStringList> records(RecordTable& t) {
    QList<QStringList> out;
    for (int r = 0; r < t.recordCount(); ++r) {
        const LabelRecord x = t.rowAt(r);
        out << QStringList{x.NM, x.TN, x.TN2, x.display(Field::ADET)};
    }
    return out;
}
} // namespace

class TestAddressLabels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void titleLines_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("numbering");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("style 1, three copies")
            << 3 << 1 << QStringList{"(3/1) ÜNVAN", "(3/2) ÜNVAN", "(3/3) ÜNVAN"};
        QTest::newRow("one copy has no prefix") << 1 << 1 << QStringList{"ÜNVAN"};
        QTest::newRow("style 2") << 2 << 2
                                 << QStringList{"Koli Adedi (2/1)\r\nÜNVAN", "Koli Adedi (2/2)\r\nÜNVAN"};
        QTest::newRow("style 0") << 2 << 0 << QStringList{"ÜNVAN", "ÜNVAN"};
    }
    void titleLines() {
        QFETCH(int, copies);
        QFETCH(int, numbering);
        QFETCH(QStringList, lines);
        QStringList got;
        for (int i = 1; i <= copies; ++i)
            got << AddressLabels::titleLine("ÜNVAN", i, copies, numbering);
        QCOMPARE(got, lines);
    }

    void orderStates_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("empty") << "" << true << QVariantList{};
        QTest::newRow("two numbers") << "1, 2" << true << QVariantList{1LL, 2LL};
        QTest::newRow("quoted texts") << "'A', 'O''NEIL'" << true << QVariantList{"A", "O'NEIL"};
        QTest::newRow("hostile") << "1) OR 1=1 --" << false << QVariantList{};
        QTest::newRow("unclosed quote") << "'A" << false << QVariantList{};
        QTest::newRow("trailing comma") << "1," << false << QVariantList{};
        QTest::newRow("bare word") << "ACIK" << false << QVariantList{};
    }
    void orderStates() {
        QFETCH(QString, setting);
        QFETCH(bool, parses);
        QFETCH(QVariantList, values);
        const auto got = AddressLabels::parseOrderStates(setting);
        QCOMPARE(got.has_value(), parses);
        if (parses) QCOMPARE(*got, values);
    }

    void labelsFollowTheirAccounts() {
        TempProgramFolder dir;
        RecordTable t;
        openDefaultFile(t, dir);
        std::vector<AccountRow> rows(4);
        const char* const codes[4] = {"C1", "C2", "C3", "C4"};
        const char* const titles[4] = {"BİR", "İKİ", "ÜÇ", "DÖRT"};
        const int copies[4] = {2, 0, 1, 1};
        for (size_t i = 0; i < 4; ++i)
            rows[i] = {codes[i], titles[i], {}, {}, 0, copies[i], int(i)};
        // Addresses come in the order of the accounts that get labels.
        QCOMPARE(AddressLabels::labelledAccounts(rows), (QStringList{"C1", "C3", "C4"}));
        AddressLabels::Address one, four;
        one.line1 = "ÇARŞI";
        one.city = "ANKARA";
        four.line1 = "LİMAN";
        four.city = "İZMİR";
        AddressLabels::appendLabels(t, rows, {one, std::nullopt, four}, "%CARUNVAN %ADRES1 %ILI",
                                    AddressLabels::Slash);
        QCOMPARE(records(t), (QList<QStringList>{{"C1", "(2/1) BİR", "BİR ÇARŞI ANKARA", "1"},
                                                 {"C1", "(2/2) BİR", "BİR ÇARŞI ANKARA", "1"},
                                                 {"C3", "ÜÇ", "", "1"}, // no address: the bare title
                                                 {"C4", "DÖRT", "DÖRT LİMAN İZMİR", "1"}}));
    }
};

QTEST_MAIN(TestAddressLabels)
#include "test_addresslabels.moc"
