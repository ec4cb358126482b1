// The document module driven by clicks and keys: its preview, and a number
// request that the user gives up on.
#include "docmodule/ui/Tvanto_bar.h"
#include "printing/ui/LabelPreviewDialog.h"
#include "records/RecordTable.h"
#include "support/GuiDriver.h"
#include "support/HttpStub.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

using namespace gui;

namespace {

// Runs `step` from the event loop, after the current answer has returned:
// a step that opens a modal window must not run inside the answer itself.
void later(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

// Runs `step` once the server holds a request, from the event loop the
// client waits in.
void whenHeld(HttpStub& http, std::function<void()> step) {
    auto* poll = new QTimer(&http);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&http, poll, step] {
        if (http.held() == 0) return;
        poll->stop();
        poll->deleteLater();
        step();
    });
    poll->start();
}

// The offscreen platform activates a new window a little after showing it;
// a user starts typing once it is there.
bool waitActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// What the window manager sends when the user clicks the close box.
void closeBox(QWidget* window) {
    QCloseEvent e;
    QCoreApplication::sendEvent(window->windowHandle(), &e);
    settle();
}

// A window that never takes its answer would hang the test: after `ms`,
// every dialog still open is rejected, so the test fails instead.
struct Watchdog {
    QTimer timer;
    explicit Watchdog(int ms) {
        timer.setInterval(200);
        QObject::connect(&timer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        });
        QTimer::singleShot(ms, &timer, qOverload<>(&QTimer::start));
    }
};

QByteArray iniFor(const HttpStub& http) {
    return "[genel]\r\n_httpx=" + http.address().toLatin1() + "\r\n" + GuiApp::kLabelLayout;
}

QAction* moduleItem(Tbarform& w) {
    return w.findChild<QAction*>(QStringLiteral("BelgeBarkodModulu1"));
}

QPushButton* numarator(Tbarform& w) {
    return w.findChild<QPushButton*>(QStringLiteral("RzBitBtn20"));
}

} // namespace

class TestGuiDocModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // "Önizle" in the module: the preview is the window the user works in.
    void previewFromModuleTakesInput() {
        HttpStub http;
        http.respond = [](const QByteArray&) {
            return HttpStub::Reply{HttpStub::Mode::Answer, 200, "8690000000005"};
        };
        GuiApp app(iniFor(http));
        writeFile(app.dir.file("rapx.rtm"), "x");
        Tbarform& w = app.start();
        Watchdog watchdog(8000);

        QPointer<QWidget> module;
        QWidget* previewParent = nullptr;
        bool maximised = false, backInModule = false;
        double zoomBefore = 0, zoomAfter = 0;
        app.then([&](QWidget* m) {
            module = m;
            later([&] {
                waitActive(module);
                click(child<QPushButton>(module, "RzBitBtn1")); // a record to preview
                app.then([&](QWidget* p) {
                    auto* preview = qobject_cast<LabelPreviewDialog*>(p);
                    if (!preview || !waitActive(preview)) return;
                    previewParent = preview->parentWidget();
                    maximised = preview->isMaximized();
                    zoomBefore = preview->zoom();
                    // The zoom list: opened by a click, the next size chosen by keys.
                    click(child<QComboBox>(preview, "cmbZoom"));
                    key(Qt::Key_Down);
                    key(Qt::Key_Return);
                    zoomAfter = preview->zoom();
                    key(Qt::Key_Escape);
                });
                // Closing the preview gives the module back.
                app.then([&](QWidget* m) {
                    backInModule = m == module;
                    later([&] {
                        click(child<QPushButton>(module, "RzBitBtn1"));
                        closeBox(module);
                    });
                });
                click(child<QPushButton>(module, "RzBitBtn7"));
            });
        });
        chooseFromMenu(numarator(w), moduleItem(w));

        QVERIFY(app.waitAnswered());
        QCOMPARE(app.answers->seen,
                 (QStringList{"VANTO Barkod Basım Modülü", "Baskı Önizleme", "VANTO Barkod Basım Modülü"}));
        QCOMPARE(app.answers->unexpected, QStringList());
        QCOMPARE(previewParent, module.data()); // stacked over the module
        QVERIFY(maximised);
        QCOMPARE(zoomBefore, 1.0);
        QCOMPARE(zoomAfter, 1.5);
        QVERIFY(backInModule);
        QCOMPARE(w.TTAB().recordCount(), 2); // the module takes clicks again
        QVERIFY(!module->isVisible());
    }

    // While the number service is silent the module takes no second request;
    // Escape gives up the wait, the close box gives up the wait and the window.
    // The late answer appends nothing and no message comes up.
    void givingUpAWaitingRequest_data() {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("Escape") << false;
        QTest::newRow("close box") << true;
    }
    void givingUpAWaitingRequest() {
        QFETCH(bool, closeWindow);
        HttpStub http;
        HttpStub::Mode mode = HttpStub::Mode::Hold;
        http.respond = [&](const QByteArray&) { return HttpStub::Reply{mode, 200, "8690000000005"}; };
        GuiApp app(iniFor(http));
        Tbarform& w = app.start();
        Watchdog watchdog(8000);

        QPointer<QWidget> module;
        bool waitShown = false, blocked = false, stillOpen = false, freeAgain = false;
        int requestsDuringWait = 0;
        app.then([&](QWidget* m) {
            module = m;
            later([&] {
                waitActive(module);
                auto* fetch = child<QPushButton>(module, "RzBitBtn1");
                whenHeld(http, [&, fetch] {
                    waitShown = !child<QLabel>(module, "lblDurum")->text().isEmpty();
                    blocked = true;
                    for (const char* name : {"RzBitBtn1", "RzBitBtn2", "RzBitBtn7", "RzBitBtn8", "RzBitBtn3",
                                             "RzBitBtn6", "CheckBox1"})
                        blocked = blocked && !child<QWidget>(module, name)->isEnabled();
                    if (blocked) { // (an enabled button would start a second wait here)
                        click(fetch);
                        click(child<QPushButton>(module, "RzBitBtn2"));
                    }
                    requestsDuringWait = http.targets.size();
                    if (closeWindow)
                        closeBox(module);
                    else
                        key(Qt::Key_Escape);
                    http.release();
                    settle(300);
                });
                click(fetch);
                stillOpen = module->isVisible();
                freeAgain = fetch->isEnabled();
                if (module->isVisible()) closeBox(module);
            });
        });
        chooseFromMenu(numarator(w), moduleItem(w));
        QVERIFY(app.waitAnswered());
        settle(300);

        QVERIFY(waitShown);
        QVERIFY(blocked);
        QCOMPARE(requestsDuringWait, 1);
        QCOMPARE(stillOpen, !closeWindow);
        QVERIFY(freeAgain);
        QCOMPARE(w.TTAB().recordCount(), 0);
        QCOMPARE(app.answers->unexpected, QStringList());

        // The program goes on: the module opens again and fetches a number.
        mode = HttpStub::Mode::Answer;
        app.then([&](QWidget* m) {
            later([&, m] {
                click(child<QPushButton>(m, "RzBitBtn1"));
                closeBox(m);
            });
        });
        chooseFromMenu(numarator(w), moduleItem(w));
        QVERIFY(app.waitAnswered());
        QCOMPARE(w.TTAB().recordCount(), 1);
        QCOMPARE(w.TTAB().rowAt(0).NM, QStringLiteral("8690000000005"));
        QCOMPARE(app.answers->unexpected, QStringList());
    }
};

QTEST_MAIN(TestGuiDocModule)
#include "test_gui_docmodule.moc"
