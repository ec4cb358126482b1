// The numerator driven by clicks and keys: a very long run is asked first and
// can be cancelled while it runs.
#include "records/RecordTable.h"
#include "records/ui/RecordGrid.h"
#include "support/GuiDriver.h"

#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

using namespace gui;

namespace {

QPushButton* numarator(Tbarform& w) {
    return w.findChild<QPushButton*>(QStringLiteral("RzBitBtn20"));
}

QAction* numaraUret(Tbarform& w) {
    return w.findChild<QAction*>(QStringLiteral("Numararet1"));
}

// Types the range into the numerator window and presses "Tamam".
ModalAnswers::Answer range(int start, int end) {
    return [start, end](QWidget* m) {
        for (auto [name, value] : {std::pair{"e1", start}, std::pair{"e2", end}}) {
            auto* spin = child<QSpinBox>(m, name);
            spin->setFocus();
            spin->selectAll();
            QTest::keyClicks(spin, QString::number(value));
        }
        buttonIn(m, QStringLiteral("Tamam"))->click();
    };
}

} // namespace

class TestGuiImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void longNumeratorRunCanBeCancelled() {
        GuiApp app;
        Tbarform& w = app.start();
        app.then(range(1, 2000000));
        app.thenBox(QStringLiteral("\r\n2.000.000 numara üretilecek. Bu işlem uzun sürer ve veri dosyasını "
                                   "büyütür.\r\n\r\nDevam edilsin mi?"),
                    QStringLiteral("Evet"));
        QString progressTitle, told;
        app.then([&](QWidget* progress) { // the progress window, while the run goes
            progressTitle = progress->windowTitle();
            click(buttonIn(progress, QStringLiteral("İptal")));
        });
        app.then([&](QWidget* box) {
            told = qobject_cast<QMessageBox*>(box)->text();
            buttonIn(box, QStringLiteral("Tamam"))->click();
        });
        chooseFromMenu(numarator(w), numaraUret(w));
        QVERIFY(app.waitAnswered(60000));
        QVERIFY(app.answers->unexpected.isEmpty());

        QCOMPARE(progressTitle, QStringLiteral("Numaratör"));
        const int added = w.TTAB().recordCount();
        QVERIFY2(added > 0 && added < 2000000, qPrintable(QString::number(added)));
        QCOMPARE(told,
                 toDisplayLineBreaks(QStringLiteral("\r\nNumara üretimi iptal edildi: %1 kayıt eklendi.")
                                         .arg(QLocale().toString(added))));
        QCOMPARE(w.TTAB().rowAt(added - 1).NM, QString::number(added)); // in order, none lost
        QCOMPARE(w.TTAB().currentRow(), added - 1);
        QVERIFY(w.grid()->isVisible());
        QVERIFY(!w.pb1->isVisible());
        // What the run kept is in the file, not only on screen.
        RecordTable other;
        other.open(w.TTAB().path());
        QCOMPARE(other.recordCount(), added);
    }
};

QTEST_MAIN(TestGuiImport)
#include "test_gui_import.moc"
