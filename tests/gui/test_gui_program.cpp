// The program as it starts: with a screen or without one, the batch modes
// that show a window, the window captions and Qt's own dialogs in Turkish.
#include "app/ui/BatchRun.h"
#include "app/ui/Program.h"
#include "records/DataFolder.h"
#include "records/RecordTable.h"
#include "support/GuiDriver.h"

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

using namespace gui;

namespace {

// Opens the default data file of the given program folder and returns its NM column, so a test can
// read what a run left stored without going through the window.
QStringList storedNumbers(const TempProgramFolder& dir) {
    RecordTable t;
    t.open(DataFolder(dir.path()).filePath("Default.db"));
    return column(t, Field::NM);
}

// Creates the standard files and appends one record whose first value is "old"; batchWithAScreen
// later expects only "5" and "6", so this record shows that a batch run replaces earlier records.
void seedOld(const TempProgramFolder& dir) {
    DataFolder folder(dir.path());
    folder.ensureStandardFiles();
    RecordTable t;
    t.open(folder.filePath("Default.db"));
    t.appendWithValues({"old"});
}

// status stays -1 when the child ran past its wait and was killed, becomes -2 when it ended
// abnormally, and otherwise holds its exit code; err holds everything it wrote to standard error.
struct Run {
    int status = -1;
    QString err;
};

// The program binary, started as a user or another program would.
Run startProgram(const TempProgramFolder& dir, const QStringList& args, const QProcessEnvironment& env,
                 int waitMs = 30000) {
    QProcess p;
    // The given environment is copied and VELKORA_PROGRAM_DIR is added, so the child works in the
    // test's temporary folder.
    QProcessEnvironment e = env;
    e.insert("VELKORA_PROGRAM_DIR", dir.path());
    p.setProcessEnvironment(e);
    // The binary is looked up in the test executable's own directory, so both must be built into
    // the same place.
    p.start(QCoreApplication::applicationDirPath() + "/velkora", args);
    // A child still running after waitMs is killed and reaped so no process outlives the test, and
    // the default Run with status -1 is returned.
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // exitCode is read only on a normal exit; a crash is reported as -2 so it cannot pass for a
    // BatchRun status.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// Starts from the system environment and removes the variables Qt reads to find an X11 or Wayland
// display or a forced platform plugin, so the child starts as on a machine without a screen.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(v));
    return env;
}

} // namespace

class TestGuiProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The application-wide setup is applied once to this test's own QApplication, because
    // batchWithAScreen runs Program::run inside this process.
    void initTestCase() { Program::setUpApplication(*qApp); }
    // Each test runs under the Turkish locale, so Qt's standard buttons carry the Turkish labels
    // the tests look for.
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // With a screen, "1 1" and "3 1" show their window, and the program ends
    // when it closes; a cancelled print is no success for the calling program.
    void batchWithAScreen_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("answers"); // the button (or key) for each window, in order
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<int>("status");
        // Each mode is run with "1" as its second argument; here the preview is closed with Esc
        // and the run still counts as Done.
        QTest::newRow("1 1: preview, closed")
            << "1" << QStringList{"Esc"} << QStringList{"Baskı Önizleme"} << int(BatchRun::Done);
        // Cancelling the printer choice ends the run as Stopped, and no print dialog follows it.
        QTest::newRow("3 1: printer choice cancelled")
            << "3" << QStringList{"Vazgeç"} << QStringList{"Yazıcı Seçimi"} << int(BatchRun::Stopped);
        QTest::newRow("3 1: chosen, print dialog cancelled")
            << "3" << QStringList{"Tamam", "Esc"} << QStringList{"Yazıcı Seçimi", "Yazdır"}
            << int(BatchRun::Stopped);
        QTest::newRow("2 1: print dialog as the button shows it, cancelled")
            << "2" << QStringList{"Esc"} << QStringList{"Yazdır"} << int(BatchRun::Stopped);
    }
    void batchWithAScreen() {
        QFETCH(QString, mode);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, windows);
        QFETCH(int, status);
        TempProgramFolder dir;
        // A report file and the label layout are written so the preview and print paths have
        // something to load.
        writeFile(dir.file("rapx.rtm"), "x");
        writeFile(dir.file("barkod_ayarlar.ini"), GuiApp::kLabelLayout);
        // Two CRLF-separated numbers for the batch to load; storedNumbers must return exactly
        // {"5", "6"} even when printing is cancelled.
        writeFile(dir.file("Barkod.txt"), "5\r\n6\r\n");
        seedOld(dir);
        MemoryCredentials credentials;
        ModalAnswers modals;
        // Each answer becomes one queued handler for the next modal window, in order; "Esc"
        // activates the window first so the key reaches it, and any other text clicks the button
        // with that label if one is found.
        for (const QString& a : answers)
            modals.push([a](QWidget* m) {
                if (a == "Esc") {
                    activate(m);
                    QTest::keyClick(m, Qt::Key_Escape);
                } else if (QAbstractButton* b = buttonIn(m, a)) {
                    b->click();
                }
            });
        // The command line is built as a user would type it, e.g. {"3", "1"} for the
        // printer-choice run.
        CommandLine cl = CommandLine::parse({mode, "1"});
        const int result = Program::run(cl, true, dir.path(), &credentials);
        QCOMPARE(result, status);
        // The titles of the windows that appeared must match the expected list in order, and no
        // window may have come without a queued answer.
        QCOMPARE(modals.seen, windows);
        QCOMPARE(modals.unexpected, QStringList());
        QCOMPARE(storedNumbers(dir), (QStringList{"5", "6"}));
    }

    // Without any display the program says so in one line and how to run it,
    // and touches nothing: not for the window, not for a preview.
    void withoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("the window") << QStringList() << "Ekran bulunamadı";
        QTest::newRow("the record page") << QStringList{"6"} << "Ekran bulunamadı";
        QTest::newRow("a preview that ends") << QStringList{"1", "1"} << "Önizleme için ekran gerekir";
        QTest::newRow("a printer choice that ends")
            << QStringList{"3", "1"} << "Yazıcı seçimi için ekran gerekir";
    }
    void withoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        TempProgramFolder dir;
        // Barkod.txt exists, so a batch mode has input it could load; the check on "Veriler" shows
        // it did not.
        writeFile(dir.file("Barkod.txt"), "5\r\n");
        // The real binary is started as a child, since a process with no display can only be
        // watched from outside.
        const Run r = startProgram(dir, args, withoutDisplay());
        QCOMPARE(r.status, int(BatchRun::NeedsScreen));
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        // Once the text is trimmed, no newline may remain, so the whole message is one line.
        QCOMPARE(r.err.trimmed().count(u'\n'), 0);
        // Lines from Qt's qt.qpa logging category or an abort report would mean Qt failed before
        // the program printed its own message.
        QVERIFY2(!r.err.contains("qt.qpa") && !r.err.contains("Aborted"), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir.file("Veriler"))); // nothing loaded, nothing created
    }

    // The caption the window system shows is the window's own, nothing appended.
    void captionOnAnXServer() {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString xwininfo = QStandardPaths::findExecutable("xwininfo");
        if (xvfb.isEmpty() || xwininfo.isEmpty()) QSKIP("Xvfb or xwininfo not installed");
        QProcess server;
        // "-displayfd 1" makes Xvfb pick a free display number and print it on its standard
        // output, so no fixed number is needed.
        server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        QVERIFY(server.waitForReadyRead(10000));
        // The printed number, e.g. "99", becomes the DISPLAY value ":99".
        const QString display = ":" + QString::fromLatin1(server.readAllStandardOutput()).trimmed();
        TempProgramFolder dir;
        // Starting from withoutDisplay leaves DISPLAY, set below, as the only way the child can
        // reach a screen.
        QProcessEnvironment env = withoutDisplay();
        env.insert("DISPLAY", display);
        env.insert("VELKORA_PROGRAM_DIR", dir.path());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationDirPath() + "/velkora", {});
        QStringList names;
        // Polls for up to 20 seconds: each try runs xwininfo over the whole window tree and
        // collects the quoted names from lines containing the expected caption's first words,
        // ending once any are found.
        QTest::qWaitFor(
            [&] {
                QProcess info;
                info.setProcessEnvironment(env);
                info.start(xwininfo, {"-root", "-tree"});
                info.waitForFinished(5000);
                names.clear();
                for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
                    if (line.contains("Velkora Etiket")) names << line.section('"', 1, 1);
                return !names.isEmpty();
            },
            20000);
        // The program and the server are stopped before the comparison, so a failing comparison
        // does not leave them running.
        program.terminate();
        program.waitForFinished(5000);
        server.terminate();
        server.waitForFinished(5000);
        // Exactly one window may match, and its name must equal the caption; a second match or
        // extra text fails.
        QCOMPARE(names, QStringList{"Velkora Etiket Basımı  v5.2"});
    }

    // Qt's own dialogs speak Turkish: the file dialog of "Ayar Yükle".
    void qtDialogsInTurkish() {
        GuiApp app;
        Tbarform& w = app.start();
        // Clicks the centre of the second tab (index 1), where the button used below is found.
        click(w.PageControl1->tabBar(), w.PageControl1->tabBar()->tabRect(1).center());
        QStringList captions;
        // Queued before the click; it collects the texts of visible buttons with '&' mnemonic
        // markers removed, so "&Aç" compares as "Aç", and then rejects the dialog.
        app.then([&](QWidget* m) {
            for (QAbstractButton* b : m->findChildren<QAbstractButton*>())
                if (b->isVisible() && !b->text().isEmpty()) captions << b->text().remove(u'&');
            static_cast<QDialog*>(m)->reject();
        });
        // Clicks the button that opens the file dialog.
        click(w.findChild<QPushButton*>(QStringLiteral("RzBitBtn12")));
        QVERIFY(app.waitAnswered());
        QVERIFY2(captions.contains("Aç") && captions.contains("İptal"), qPrintable(captions.join(", ")));
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets and dialogs in these tests need.
QTEST_MAIN(TestGuiProgram)
#include "test_gui_program.moc"
