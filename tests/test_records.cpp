// Data files, the record operations and the post rules.
#include "common/AppError.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"
#include "records/RowIds.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <limits>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {
QString makeFile(const TempProgramFolder& dir, const QString& name = QStringLiteral("Default.db")) {
    DataFolder folder(dir.path());
    folder.ensureStandardFiles();
    if (!folder.contains(name)) folder.createDataFile(name);
    return folder.filePath(name);
}

void appendRecord(RecordTable& t, const QString& nm, const QString& tn = {}) {
    t.append();
    t.setField(Field::NM, nm);
    t.setField(Field::TN, tn);
    t.post();
}

// A folder on a small filesystem of its own, for a full disk; empty when the
// test may not mount one (not root).
class SmallDisk {
public:
    explicit SmallDisk(const char* size) {
        if (geteuid() != 0) return;
        QProcess mount;
        mount.start("mount",
                    {"-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(size), "tmpfs", m_dir.path()});
        m_mounted = mount.waitForFinished() && mount.exitCode() == 0;
    }
    ~SmallDisk() {
        if (m_mounted) QProcess::execute("umount", {"-l", m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path() + u'/'; }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

QStringList numbers(const QString& path) {
    RecordTable t;
    t.open(path);
    return column(t, Field::NM);
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void createStatementIsExact() {
        QCOMPARE(
            RecordTable::createStatement(QStringLiteral("Default.db")),
            QStringLiteral("CREATE TABLE \"Default.db\" (NM VARCHAR(90), TN VARCHAR(90), TN2 VARCHAR(240), "
                           "TN3 VARCHAR(100), TN4 VARCHAR(100), ADET NUMERIC, MENSEI VARCHAR(40));"));
    }

    void dataFileHoldsOneTableNamedAfterIt() {
        TempProgramFolder dir;
        const QString path = makeFile(dir, QStringLiteral("050324.db"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                 QStringLiteral("050324.db"));
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    void groupNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fileName"); // empty: the command ends silently
        QTest::newRow("blanks around, blank inside") << " Yeni Grup 1 "
                                                     << "Yeni_Grup_1.db";
        QTest::newRow("Ç and / replaced, Ş kept") << "Çay/Şeker"
                                                  << "_ay_Şeker.db";
        QTest::newRow("ü replaced, ğ ş kept") << "ğüneş"
                                              << "ğ_neş.db";
        QTest::newRow("reserved characters") << "a\"*:<>?\\|b"
                                             << "a________b.db";
        QTest::newRow("extension typed too") << "abc.db"
                                             << "abc.db.db";
        QTest::newRow("30 characters accepted") << QString(30, u'x') << QString(30, u'x') + ".db";
        QTest::newRow("31 characters refused") << QString(31, u'x') << "";
        QTest::newRow("only blanks refused") << "   \t "
                                             << "";
        QTest::newRow("Latin-1 look-alikes of Turkish letters")
            << QString::fromUtf8("\u00D0\u00DD\u00F0\u00FDİı") << "____İı.db";
    }
    void groupNames() {
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        const auto r = GroupName::fromInput(typed);
        QCOMPARE(r.status == GroupName::Result::Ok ? r.fileName : QString(), fileName);
    }

    void postRules_data() {
        QTest::addColumn<QVariant>("adet"); // invalid QVariant: empty field
        QTest::addColumn<QString>("mensei");
        QTest::addColumn<double>("storedAdet");
        QTest::addColumn<QString>("storedMensei");
        QTest::newRow("negative quantity") << QVariant(-2.0) << "" << 1.0 << "";
        QTest::newRow("zero quantity") << QVariant(0.0) << "TR" << 1.0 << "TR";
        QTest::newRow("empty quantity") << QVariant() << "" << 1.0 << "";
        QTest::newRow("fractional kept") << QVariant(2.5) << "" << 2.5 << "";
        QTest::newRow("star origin") << QVariant(3.0) << "*" << 3.0 << "TR";
        QTest::newRow("two stars kept") << QVariant(3.0) << "**" << 3.0 << "**";
    }
    void postRules() {
        QFETCH(QVariant, adet);
        QFETCH(QString, mensei);
        QFETCH(double, storedAdet);
        QFETCH(QString, storedMensei);
        TempProgramFolder dir;
        RecordTable t;
        t.addBeforePostHook([](LabelRecord& r) { PostRules::apply(r, {}, QDateTime::currentDateTime()); });
        t.open(makeFile(dir));
        t.append();
        t.setAdet(adet.isValid() ? std::optional<double>(adet.toDouble()) : std::nullopt);
        t.setField(Field::MENSEI, mensei);
        t.post();
        t.close();
        t.open(makeFile(dir)); // as stored, not as buffered
        QCOMPARE(*t.current().ADET, storedAdet);
        QCOMPARE(t.current().MENSEI, storedMensei);
    }

    void postRulesStampDateAndTime() {
        LabelRecord r;
        r.TN = QStringLiteral("eski");
        r.TN2 = QStringLiteral("eski 2");
        const QDateTime now(QDate(2024, 3, 5), QTime(9, 41));
        PostRules::apply(r, {true, false, QStringLiteral("dd.mm.yyyy hh:mm")}, now);
        QCOMPARE(r.TN, QStringLiteral("05.03.2024 09:41"));
        QCOMPARE(r.TN2, QStringLiteral("eski 2"));
        PostRules::apply(r, {false, true, QStringLiteral("dd.mm.yyyy")}, now);
        QCOMPARE(r.TN2, QStringLiteral("05.03.2024"));
    }

    void fieldsAreCutToTheirWidthInTheCodePage() {
        TempProgramFolder dir;
        RecordTable t;
        t.open(makeFile(dir));
        t.append();
        t.setField(Field::NM, QString(100, u'9'));
        t.setField(Field::TN2, QString(300, u'Ş'));
        t.setField(Field::MENSEI, QString::fromUtf8("Ελλάδα"));
        t.post();
        t.close();
        t.open(makeFile(dir));
        QCOMPARE(t.current().NM, QString(90, u'9'));
        QCOMPARE(t.current().TN2, QString(240, u'Ş'));
        QCOMPARE(t.current().MENSEI, QStringLiteral("??????"));
    }

    void recordOperations() {
        TempProgramFolder dir;
        RecordTable t;
        QSignalSpy posts(&t, &RecordTable::afterPost);
        QSignalSpy deletes(&t, &RecordTable::afterDelete);
        t.open(makeFile(dir));
        QVERIFY(t.atEnd());
        QCOMPARE(t.currentRow(), -1);
        for (const char* nm : {"1", "2", "3", "4"})
            appendRecord(t, QLatin1String(nm));
        QCOMPARE(posts.count(), 4);
        QCOMPARE(column(t, Field::NM), (QStringList{"1", "2", "3", "4"}));

        // Cancel drops an appended record that was never posted.
        t.append();
        QCOMPARE(t.rowCount(), 5);
        t.setField(Field::NM, QStringLiteral("x"));
        t.cancel();
        QCOMPARE(t.rowCount(), 4);
        QCOMPARE(t.currentRow(), 3);

        // Cancel of an edit restores the stored values.
        t.moveTo(1);
        t.edit();
        t.setField(Field::NM, QStringLiteral("changed"));
        t.cancel();
        QCOMPARE(t.current().NM, QStringLiteral("2"));

        // Delete makes the following record current, the previous one at the end.
        t.remove();
        QCOMPARE(t.current().NM, QStringLiteral("3"));
        t.last();
        t.remove();
        QCOMPARE(t.current().NM, QStringLiteral("3"));
        QCOMPARE(deletes.count(), 2);

        // Moves and the end flag.
        t.first();
        QVERIFY(!t.atEnd());
        t.next();
        QVERIFY(!t.atEnd());
        t.next();
        QVERIFY(t.atEnd());

        // Append with values fills the leading fields in order and posts.
        t.appendWithValues({QStringLiteral("5"), QStringLiteral("beş"), {}, {}, {}, QStringLiteral("2,5")});
        QCOMPARE(t.current().ADET.value_or(0), 2.5);
        t.close();
        t.open(makeFile(dir));
        QCOMPARE(column(t, Field::NM), (QStringList{"1", "3", "5"}));
    }

    // The rowid list held as runs, against a plain sorted list, step by step:
    // runs start, grow at either end, split, shrink, vanish and merge, also at
    // the ends of the 64-bit range.
    void rowIdsFollowASortedList() {
        enum Op { Append, Insert, Erase };
        struct Step {
            Op op;
            qint64 id;
            int runs; // afterwards
        };
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        const Step steps[] = {
            {Append, 20, 2},       // [1-10] [20]
            {Append, 21, 2},       // [1-10] [20-21]
            {Erase, 1, 2},         // first of the list: [2-10] [20-21]
            {Erase, 10, 2},        // last of a run: [2-9] [20-21]
            {Erase, 5, 3},         // splits: [2-4] [6-9] [20-21]
            {Insert, 5, 2},        // joins both: [2-9] [20-21]
            {Insert, 15, 3},       // alone in a gap: [2-9] [15] [20-21]
            {Insert, 16, 3},       // after a run: [15-16]
            {Insert, 19, 3},       // before a run: [19-21]
            {Insert, 1, 3},        // before the first: [1-9]
            {Insert, -5, 4},       // alone before the first: [-5] [1-9] [15-16] [19-21]
            {Insert, 3, 4},        // held already: nothing changes
            {Append, 11, 5},       // below the last: goes to its place, [11]
            {Erase, -5, 4},        // a run of one goes
            {Erase, 21, 4},        // last of the list: [19-20]
            {Erase, 15, 4},        // first of a run: [16]
            {Erase, 16, 3},        // and goes: [1-9] [11] [19-20]
            {Append, kMax - 1, 4}, // [kMax-1]
            {Append, kMax, 4},     // a run up to the largest id
            {Insert, kMin, 5},     // the smallest id: [kMin] [1-9] [11] [19-20] [kMax-1 - kMax]
            {Erase, kMax - 1, 5},  // [kMax]
            {Erase, 11, 4},        // [kMin] [1-9] [19-20] [kMax]
            {Erase, kMax, 3},      // [kMin] [1-9] [19-20]
        };
        RowIds ids;
        std::vector<qint64> plain;
        for (qint64 id = 1; id <= 10; ++id) {
            ids.push_back(id);
            plain.push_back(id);
        }
        QCOMPARE(ids.runCount(), size_t(1));
        for (const Step& s : steps) {
            const QByteArray what = QByteArray(s.op == Append   ? "append "
                                               : s.op == Insert ? "insert "
                                                                : "erase ") +
                                    QByteArray::number(s.id);
            const auto pos = std::lower_bound(plain.begin(), plain.end(), s.id);
            const auto index = size_t(pos - plain.begin());
            const bool held = pos != plain.end() && *pos == s.id;
            if (s.op == Erase) {
                ids.erase(index);
                plain.erase(pos);
            } else {
                if (s.op == Append)
                    ids.push_back(s.id);
                else
                    QVERIFY2(ids.insert(s.id) == index, what.constData());
                if (!held) plain.insert(pos, s.id);
            }
            QVERIFY2(ids.runCount() == size_t(s.runs), what.constData());
            QVERIFY2(ids.size() == plain.size(), what.constData());
            RowIds fresh; // as read back from the file
            for (size_t i = 0; i < plain.size(); ++i) {
                QVERIFY2(ids.at(i) == plain[i], what.constData());
                fresh.push_back(plain[i]);
            }
            QVERIFY2(ids == fresh, what.constData());
            for (const qint64 id : plain) // each id held, and its neighbours held or not
                for (const qint64 probe : {id, id == kMin ? id : id - 1, id == kMax ? id : id + 1}) {
                    const auto it = std::lower_bound(plain.begin(), plain.end(), probe);
                    const std::ptrdiff_t expected =
                        it != plain.end() && *it == probe ? it - plain.begin() : -1;
                    QVERIFY2(ids.indexOf(probe) == expected,
                             QByteArray(what + " looking up " + QByteArray::number(probe)).constData());
                }
        }
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ids.at(ids.size()));
        RowIds shorter = ids; // same runs, one id less
        shorter.erase(shorter.size() - 1);
        QCOMPARE(shorter.runCount(), ids.runCount());
        QVERIFY(!(shorter == ids));
    }

    // Once the file holds the largest rowid, SQLite gives a new record an
    // unused smaller one: the record takes its place among the others.
    void aRecordWithAWrappedRowidTakesItsPlace() {
        TempProgramFolder dir;
        const QString path = makeFile(dir);
        {
            RecordTable t;
            t.open(path);
            appendRecord(t, QStringLiteral("1"));
            appendRecord(t, QStringLiteral("2"));
        }
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "INSERT INTO \"Default.db\" (rowid, NM) VALUES (9223372036854775807, 'son')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        RecordTable t;
        t.open(path);
        appendRecord(t, QStringLiteral("yeni"));
        QCOMPARE(t.currentRow(), 2);
        QCOMPARE(t.current().NM, QStringLiteral("yeni"));
        QCOMPARE(column(t, Field::NM), (QStringList{"1", "2", "yeni", "son"}));
        t.remove();
        QCOMPARE(t.current().NM, QStringLiteral("son"));
        QCOMPARE(numbers(path), (QStringList{"1", "2", "son"}));
    }

    void movingOffAnUntouchedNewRowDropsIt() {
        TempProgramFolder dir;
        RecordTable t;
        t.open(makeFile(dir));
        appendRecord(t, QStringLiteral("1"));
        t.append();
        t.moveTo(0);
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.state(), RecordTable::State::Browse);
        t.append();
        t.setField(Field::NM, QStringLiteral("2"));
        t.moveTo(0); // a typed row is posted
        QCOMPARE(t.recordCount(), 2);
    }

    void editOnAnEmptyFileInsertsARecord() {
        TempProgramFolder dir;
        RecordTable t;
        t.addBeforePostHook([](LabelRecord& r) { PostRules::apply(r, {}, QDateTime::currentDateTime()); });
        t.open(makeFile(dir));
        t.edit();
        t.post();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.current().ADET.value_or(0), 1.0);
    }

    void findFirstIgnoresCaseAndMatchesPrefixes() {
        TempProgramFolder dir;
        RecordTable t;
        t.open(makeFile(dir));
        appendRecord(t, QStringLiteral("8690001"), QStringLiteral("Yeşil elma"));
        appendRecord(t, QStringLiteral("8690002"), QStringLiteral("ELMA kırmızı"));
        appendRecord(t, QStringLiteral("123"), QStringLiteral("ıspanak"));
        appendRecord(t, QStringLiteral("8690003"), QStringLiteral("elma"));
        QCOMPARE(t.findFirst(Field::TN, QStringLiteral("elma")), 1);
        QCOMPARE(t.findFirst(Field::TN, QStringLiteral("ISPANAK")), 2); // Turkish dotless i
        QCOMPARE(t.findFirst(Field::NM, QStringLiteral("869")), 0);
        QCOMPARE(t.findFirst(Field::NM, QStringLiteral("9")), -1);
    }

    void removeAllKeepsTheFile() {
        TempProgramFolder dir;
        RecordTable t;
        t.open(makeFile(dir));
        for (int i = 0; i < 10; ++i)
            appendRecord(t, QString::number(i));
        t.removeAll();
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(t.atEnd());
        t.close();
        t.open(makeFile(dir));
        QCOMPARE(t.recordCount(), 0);
    }

    void badFilesAreRefusedAndTheOpenFileStays_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("garbage bytes") << "garbage"
                                       << "geçerli bir veri dosyası değil";
        QTest::newRow("another schema") << "schema"
                                        << "NM alanı yok";
        QTest::newRow("two tables") << "twotables"
                                    << "2 tablo";
        QTest::newRow("read-only") << "readonly"
                                   << "salt okunur";
        QTest::newRow("locked by another program") << "locked"
                                                   << "kilitli";
        QTest::newRow("missing") << "missing"
                                 << "Dosya bulunamadı";
        QTest::newRow("empty") << "empty"
                               << "Dosya boş";
    }
    void badFilesAreRefusedAndTheOpenFileStays() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TempProgramFolder dir;
        RecordTable t;
        t.open(makeFile(dir));
        appendRecord(t, QStringLiteral("kept"));
        const QString bad = dir.file("Veriler/bad.db");
        sqlite3* other = nullptr;
        if (kind == "garbage") {
            writeFile(bad, QByteArray(4096, '\x5A'));
        } else if (kind == "schema" || kind == "twotables") {
            sqlite3_open(bad.toUtf8().constData(), &other);
            sqlite3_exec(other, "CREATE TABLE x (a TEXT)", nullptr, nullptr, nullptr);
            if (kind == "twotables")
                sqlite3_exec(other, RecordTable::createStatement("y").toUtf8().constData(), nullptr, nullptr,
                             nullptr);
            sqlite3_close(other);
            other = nullptr;
        } else if (kind == "readonly") {
            makeFile(dir, QStringLiteral("bad.db"));
            QFile::setPermissions(bad, QFile::ReadOwner | QFile::ReadUser);
            if (::geteuid() == 0) QSKIP("root can write a read-only file");
        } else if (kind == "locked") {
            makeFile(dir, QStringLiteral("bad.db"));
            sqlite3_open(bad.toUtf8().constData(), &other);
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else if (kind == "empty") {
            writeFile(bad, "");
        }
        const QByteArray before = readFile(bad);
        QString message;
        try {
            t.open(bad);
        } catch (const AppError& e) {
            message = e.message();
        }
        if (other) sqlite3_close(other);
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("bad.db")));
        QCOMPARE(readFile(bad), before); // a refused file is not touched, not even switched to WAL
        QVERIFY(t.isOpen());
        QCOMPARE(t.fileName(), QStringLiteral("Default.db"));
        QCOMPARE(t.current().NM, QStringLiteral("kept"));
        appendRecord(t, QStringLiteral("still writable"));
        QCOMPARE(t.recordCount(), 2);
    }

    void aBatchKeepsWhatWasPostedBeforeAnError() {
        TempProgramFolder dir;
        RecordTable t;
        int posts = 0;
        t.addBeforePostHook([&](LabelRecord&) {
            if (++posts == 7) throw AppError(QStringLiteral("kural hatası"));
        });
        t.open(makeFile(dir));
        try {
            RecordTable::Batch batch(t);
            for (int i = 0; i < 10; ++i)
                appendRecord(t, QString::number(i));
            QFAIL("the seventh post should fail");
        } catch (const AppError&) {
        }
        t.cancel();
        RecordTable reader;
        reader.open(makeFile(dir));
        QCOMPARE(reader.recordCount(), 6);
    }

    void aKilledAppendKeepsEveryCommittedRecord() {
        TempProgramFolder dir;
        const QString path = makeFile(dir);
        QProcess helper;
        helper.start(QCoreApplication::applicationDirPath() + "/append_helper", {path});
        QVERIFY(helper.waitForStarted());
        long committed = 0;
        while (committed < 20000 && helper.waitForReadyRead(10000))
            while (helper.canReadLine())
                committed = helper.readLine().trimmed().toLong();
        QVERIFY(committed >= 20000);
        helper.kill();
        helper.waitForFinished();
        RecordTable t;
        t.open(path);
        QVERIFY(t.recordCount() >= committed);
        QCOMPARE(t.recordCount() % 1000, 0); // whole batches only
        t.last();
        QCOMPARE(t.current().TN, QStringLiteral("Şeker"));
        appendRecord(t, QStringLiteral("after kill"));
    }

    // A run of appends that the disk cannot hold ends with an error that says
    // how many records the file kept, and the file holds exactly those.
    void aFullDiskIsReportedWithTheRecordsKept() {
        SmallDisk disk("600k");
        if (!disk.mounted()) QSKIP("needs root to mount a small filesystem");
        DataFolder folder(disk.path());
        folder.ensureStandardFiles();
        RecordTable t;
        t.open(folder.filePath("Default.db"));
        QString message;
        try {
            t.appendRun([](RecordTable& r) {
                for (int i = 0; i < 200000; ++i)
                    r.appendWithValues({QString::number(i), QString(60, u'x')});
            });
            QFAIL("the disk should have filled up");
        } catch (const AppError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains("Diskte yer kalmadı"), qPrintable(message));
        const QRegularExpressionMatch m =
            QRegularExpression("eklenen (\\d+) kayıt dosyada kaldı").match(message);
        QVERIFY2(m.hasMatch(), qPrintable(message));
        t.close();
        QCOMPARE(numbers(folder.filePath("Default.db")).size(), m.captured(1).toInt());
    }

    // Replacing the records leaves the old set or the new one: an error in the
    // load, a full disk and a killed process all leave the old records.
    void aReplacementIsAllOrNothing_data() {
        QTest::addColumn<QString>("stop");
        QTest::newRow("error in the load") << "error";
        QTest::newRow("full disk") << "disk";
        QTest::newRow("killed") << "kill";
        QTest::newRow("done") << "";
    }
    void aReplacementIsAllOrNothing() {
        QFETCH(QString, stop);
        TempProgramFolder dir;
        SmallDisk disk("600k");
        if (stop == "disk" && !disk.mounted()) QSKIP("needs root to mount a small filesystem");
        DataFolder folder(stop == "disk" ? disk.path() : dir.path());
        folder.ensureStandardFiles();
        const QString path = folder.filePath("Default.db");
        {
            RecordTable t;
            t.open(path);
            for (const char* nm : {"eski 1", "eski 2"})
                appendRecord(t, QLatin1String(nm));
        }
        const QStringList old{"eski 1", "eski 2"};
        if (stop == "kill") {
            QProcess helper;
            helper.start(QCoreApplication::applicationDirPath() + "/append_helper", {path, "replace"});
            long posted = 0;
            while (posted < 30000 && helper.waitForReadyRead(10000))
                while (helper.canReadLine())
                    posted = helper.readLine().trimmed().toLong();
            QVERIFY(posted >= 30000);
            helper.kill();
            helper.waitForFinished();
            QCOMPARE(numbers(path), old);
            return;
        }
        RecordTable t;
        t.open(path);
        const int count = stop == "error" ? 50 : stop == "disk" ? 200000 : 3;
        try {
            t.replaceAll([&](RecordTable& r) {
                for (int i = 0; i < count; ++i)
                    r.appendWithValues({QString::number(i), QString(60, u'x')});
                if (stop == "error") throw AppError(QStringLiteral("okunamadı"));
            });
            QVERIFY(stop.isEmpty());
        } catch (const AppError&) {
            QVERIFY(!stop.isEmpty());
        }
        const QStringList expected = stop.isEmpty() ? QStringList{"0", "1", "2"} : old;
        QCOMPARE(column(t, Field::NM), expected); // what the window shows
        t.close();
        QCOMPARE(numbers(path), expected); // what the file holds
    }

    // Runs starting at the same moment in a new folder: one Default.db, whole,
    // used by all of them; an empty one left by a crash is made again.
    void parallelFirstStarts() {
        TempProgramFolder dir;
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                QFile::remove(dir.file("Veriler/Default.db"));
                writeFile(dir.file("Veriler/Default.db"), ""); // 0 bytes
            }
            std::vector<std::thread> runs;
            std::atomic<int> failures = 0;
            for (int i = 0; i < 8; ++i)
                runs.emplace_back([&, i] {
                    try {
                        DataFolder folder(dir.path());
                        folder.ensureStandardFiles();
                        RecordTable t;
                        t.open(folder.filePath("Default.db"));
                        appendRecord(t, QString::number(i));
                    } catch (const AppError& e) {
                        qWarning("%s", qPrintable(e.message()));
                        ++failures;
                    }
                });
            for (auto& r : runs)
                r.join();
            QCOMPARE(failures.load(), 0);
            QStringList stored = numbers(dir.file("Veriler/Default.db"));
            stored.sort();
            QCOMPARE(stored, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
            QCOMPARE(QDir(dir.file("Veriler")).entryList({"*.yeni-*"}, QDir::Files), QStringList());
            QFile::remove(dir.file("Veriler/Default.db-wal"));
        }
    }

    void reservedGroupNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("CON") << "CON" << true;
        QTest::newRow("nul with an extension") << "nul.txt" << true;
        QTest::newRow("Com1") << "Com1" << true;
        QTest::newRow("LPT9") << "LPT9" << true;
        QTest::newRow("COM10 is a name") << "COM10" << false;
        QTest::newRow("CONSOLE is a name") << "CONSOLE" << false;
        QTest::newRow("a blank makes it a name") << "CON 1" << false;
    }
    void reservedGroupNames() {
        QFETCH(QString, typed);
        QFETCH(bool, reserved);
        QCOMPARE(GroupName::fromInput(typed).status == GroupName::Result::Reserved, reserved);
    }

    void dataFolderFiles() {
        TempProgramFolder dir;
        DataFolder folder(dir.path());
        folder.ensureStandardFiles();
        QVERIFY(QFileInfo::exists(dir.file("Veriler/Default.db")));
        QCOMPARE(DataFolder::dailyFileName(QDate(2024, 3, 5)), QStringLiteral("050324.db"));
        folder.createDataFile(QStringLiteral("b.db"));
        writeFile(dir.file("Veriler/.gizli.db"), "");
        writeFile(dir.file("Veriler/notes.txt"), "");
        QCOMPARE(folder.dataFiles(), (QStringList{".gizli.db", "b.db", "Default.db"}));
        QVERIFY(folder.contains(QStringLiteral("DEFAULT.DB")));

        // Deleting a group takes its companions along.
        writeFile(dir.file("Veriler/bidx"), "");
        writeFile(dir.file("Veriler/b.db-wal"), "");
        folder.removeDataFile(QStringLiteral("b.db"));
        for (const char* gone : {"b.db", "bidx", "b.db-wal", "b.db-shm"})
            QVERIFY2(!QFileInfo::exists(dir.file(QStringLiteral("Veriler/") + gone)), gone);
        QVERIFY_THROWS_EXCEPTION(AppError, folder.createDataFile(QStringLiteral("Default.db")));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
