// The ERP windows driven by clicks and keys against a TDS server on loopback:
// the stock list's tick column, the password prompt, a failed login.
#include "TdsServer.h"
#include "common/IniFile.h"
#include "erp/ErpSettings.h"
#include "support/GuiDriver.h"

#include <QHeaderView>
#include <QPointer>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableView>

using namespace gui;

namespace {

const QString kPassword = QStringLiteral("Gizli*123");
const QString kPromptTitle = QStringLiteral("SQL Server Şifresi");
const QString kStockTitle = QStringLiteral("ETA SQL STOK VERİ ALIM FORMU");
constexpr int kTick = 7; // the "EKLE" column

// The program with its ERP settings pointing at a TDS server on loopback; the
// credential store starts empty, so the password is asked for.
struct ErpGui : GuiApp {
    TdsServer server;

    ErpGui() : GuiApp(QByteArray("[genel]\r\nCariVeriAl=1\r\nSiparisVeriAl=1\r\n")) {
        ErpSettings s;
        s.server = QStringLiteral("127.0.0.1,%1").arg(server.start());
        s.db = QStringLiteral("ETA_TEST");
        s.usr = QStringLiteral("eta");
        IniFile ini(dir.file("barkod_ayarlar.ini"));
        s.write(ini);
        m_key = s.credentialKey();
    }
    void storePassword() { credentials.secrets.insert(m_key, kPassword); }
    // Opens an ERP window from the "Veri Al" menu; the answers queued before
    // drive it and whatever opens on its way.
    void open(const char* action) {
        chooseFromMenu(w().findChild<QPushButton*>(QStringLiteral("btnVeriAl")),
                       w().findChild<QAction*>(QLatin1String(action)));
    }
    // The password prompt, answered by typing and Enter.
    void thenPassword(const QString& password) {
        then([password](QWidget* m) {
            if (!qobject_cast<QInputDialog*>(m)) {
                m->close();
                return;
            }
            click(m->findChild<QLineEdit*>());
            type(password);
            key(Qt::Key_Return);
        });
    }

private:
    QString m_key;
};

// Runs input from the event loop of the modal window that is open, so that a
// window it opens in turn can be answered.
void later(std::function<void()> input) {
    QTimer::singleShot(0, std::move(input));
}

// Closes an ERP window as its close box does.
void closeWindow(QWidget* m) {
    m->close();
}

QTableView* stockGrid(QWidget* m) {
    return child<QTableView>(m, "DBGrid1");
}

// Where the grid draws the tick box of a cell.
QRect tickBoxRect(QTableView* grid, int row) {
    QStyleOptionViewItem opt;
    opt.initFrom(grid->viewport());
    opt.rect = grid->visualRect(grid->model()->index(row, kTick));
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    return grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, grid);
}

bool ticked(QTableView* grid, int row) {
    return grid->model()->index(row, kTick).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

} // namespace

class TestGuiErp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // One click ticks the row, a second one unticks it, on the box as beside it.
    void tickColumnClick_data() {
        QTest::addColumn<bool>("onTheBox");
        QTest::newRow("on the box") << true;
        QTest::newRow("beside the box") << false;
    }
    void tickColumnClick() {
        QFETCH(bool, onTheBox);
        ErpGui app;
        app.storePassword();
        app.start();
        QList<bool> states;
        int rows = 0;
        app.then([&](QWidget* m) {
            QTableView* grid = stockGrid(m);
            rows = grid->model()->rowCount();
            if (rows < 2) return closeWindow(m);
            grid->scrollTo(grid->model()->index(1, kTick));
            const QRect cell = grid->visualRect(grid->model()->index(1, kTick));
            const QRect box = tickBoxRect(grid, 1);
            // Beside the box: the cell's right end, clear of the box.
            const QPoint at =
                onTheBox ? box.center() - cell.topLeft() : QPoint(cell.width() - 3, cell.height() / 2);
            if (!onTheBox && box.contains(cell.topLeft() + at)) return closeWindow(m);
            clickCell(grid, 1, kTick, at);
            states << ticked(grid, 1) << ticked(grid, 0);
            clickCell(grid, 1, kTick, at);
            states << ticked(grid, 1);
            closeWindow(m);
        });
        app.open("ETASQLdenVeriAl1");
        QVERIFY(app.waitAnswered());
        QVERIFY(rows >= 2);
        QCOMPARE(states, (QList<bool>{true, false, false}));
        QVERIFY2(app.answers->unexpected.isEmpty(), qPrintable(app.answers->unexpected.join(" | ")));
    }

    // At the window's own size the "EKLE" column shows its whole title and
    // its tick box, without scrolling.
    void tickColumnFitsAtWindowSize() {
        ErpGui app;
        app.storePassword();
        app.start();
        QSize size;
        int column = 0, title = 0, box = 0, right = 0, visible = 0;
        app.then([&](QWidget* m) {
            size = m->size();
            QTableView* grid = stockGrid(m);
            QHeaderView* h = grid->horizontalHeader();
            // The header draws the titles bold while a row is selected.
            QFont bold = h->font();
            bold.setBold(true);
            const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            title = QFontMetrics(bold).horizontalAdvance(
                        grid->model()->headerData(kTick, Qt::Horizontal).toString()) +
                    2 * margin;
            box = tickBoxRect(grid, 0).width() +
                  2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid);
            column = grid->columnWidth(kTick);
            right = grid->columnViewportPosition(kTick) + column;
            visible = grid->viewport()->width();
            closeWindow(m);
        });
        app.open("ETASQLdenVeriAl1");
        QVERIFY(app.waitAnswered());
        QCOMPARE(size, QSize(1022, 500));
        QVERIFY2(title <= column, qPrintable(QStringLiteral("title %1 > column %2").arg(title).arg(column)));
        QVERIFY2(box <= column, qPrintable(QStringLiteral("box %1 > column %2").arg(box).arg(column)));
        QVERIFY2(right <= visible,
                 qPrintable(QStringLiteral("column ends at %1, view %2").arg(right).arg(visible)));
    }

    // The prompt speaks Turkish and is wide enough for its title.
    void passwordPrompt() {
        ErpGui app;
        app.start();
        bool ok = false, cancel = false;
        int width = 0, needed = 0;
        app.then([&](QWidget* m) {
            ok = buttonIn(m, QStringLiteral("Tamam"));
            cancel = buttonIn(m, QStringLiteral("İptal"));
            width = m->width();
            // The title bar holds the icon and up to three buttons beside the title.
            needed = m->fontMetrics().horizontalAdvance(m->windowTitle()) + 3 * 46 + 32;
            if (QAbstractButton* b = buttonIn(m, QStringLiteral("İptal")))
                click(b);
            else if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
        });
        app.thenClick(QStringLiteral("Tamam")); // no password, no connection
        app.then(closeWindow);
        app.open("ETASQLdenVeriAl1");
        QVERIFY(app.waitAnswered());
        QCOMPARE(app.answers->seen.value(0), kPromptTitle);
        QVERIFY(ok);
        QVERIFY(cancel);
        QVERIFY2(width >= needed,
                 qPrintable(QStringLiteral("width %1, title needs %2").arg(width).arg(needed)));
    }

    // A mistyped password is not kept: the next show asks again, and a
    // command of the window that needs the server says there is no connection.
    // The password that logged in is kept for the run.
    void wrongPasswordAskedAgain_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("command"); // the input that asks the server, if any
        QTest::newRow("stock list, Yenile") << "ETASQLdenVeriAl1" << kStockTitle << "Button5";
        QTest::newRow("stock list, search") << "ETASQLdenVeriAl1" << kStockTitle << "Edit1";
        QTest::newRow("barcode scan") << "ETASQLBarkoddanStokAl1"
                                      << "Barkod'dan Stok Al"
                                      << "txtBarkod";
        QTest::newRow("accounts") << "ETASQLCARdenVeriAl1"
                                  << "ETA SQL CARİ SEÇ"
                                  << "";
        QTest::newRow("orders") << "ETAWebsisSiparitenVeriAl1"
                                << "ETA Websis Sipariş Cari Seçimi"
                                << "";
    }
    void wrongPasswordAskedAgain() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, command);
        ErpGui app;
        app.start();
        const QString noConnection = QStringLiteral("SQL Server bağlantısı yok");

        app.thenPassword(QStringLiteral("yanlis*1"));
        app.thenClick(QStringLiteral("Tamam")); // the login failed
        app.then([&](QWidget* m) {
            QWidget* input = command.isEmpty() ? nullptr : child<QWidget>(m, qPrintable(command));
            if (!input) return closeWindow(m);
            app.thenClick(QStringLiteral("Tamam"));
            app.then(closeWindow); // the window, back from the message
            later([input] {
                click(input);
                if (qobject_cast<QLineEdit*>(input)) {
                    type(QStringLiteral("869"));
                    key(Qt::Key_Return);
                }
            });
        });
        app.open(qPrintable(action));
        QVERIFY(app.waitAnswered());

        app.thenPassword(kPassword);
        app.then(closeWindow);
        app.open(qPrintable(action));
        QVERIFY(app.waitAnswered());
        app.then(closeWindow);
        app.open(qPrintable(action));
        QVERIFY(app.waitAnswered());

        // "box: *" stands for a message box holding the rest of the text.
        QStringList expected{kPromptTitle, "box: *Login failed", title};
        if (!command.isEmpty()) expected << "box: *" + noConnection << title;
        expected << kPromptTitle << title << title;
        const QStringList& seen = app.answers->seen;
        bool same = seen.size() == expected.size();
        for (int i = 0; same && i < seen.size(); ++i)
            same = expected[i].startsWith("box: *")
                       ? seen[i].startsWith("box: ") && seen[i].contains(expected[i].mid(6))
                       : seen[i] == expected[i];
        QVERIFY2(same, qPrintable(seen.join(" | ")));
        QVERIFY(app.answers->unexpected.isEmpty());
    }

    // A query that does not come back keeps the window alive: it shows what
    // it waits for, and "İptal", Escape or the close box end the wait with a
    // message; the server is told (attention) and the connection stays usable.
    void slowQueryCancelledFromTheWindow_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("İptal") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void slowQueryCancelledFromTheWindow() {
        QFETCH(QString, how);
        ErpGui app;
        app.storePassword();
        app.start();
        bool panelShown = false, editDisabled = false;
        int rowsBefore = -1, rowsAfterCancel = -1, rowsAgain = -1;
        bool closed = false;
        app.then([&](QWidget* m) {
            QTableView* grid = stockGrid(m);
            rowsBefore = grid->model()->rowCount();
            app.server.injectFault({TdsFault::Busy, 1, QStringLiteral("FROM STKKART INNER JOIN")});
            app.thenClick(QStringLiteral("Tamam")); // the cancel's message
            if (how == "close")
                app.then([](QWidget*) {}); // back from the message, it closes by itself
            else
                app.then([&, grid](QWidget* back) {
                    rowsAfterCancel = grid->model()->rowCount();
                    click(child<QLineEdit>(back, "Edit1"));
                    key(Qt::Key_Return);
                    rowsAgain = grid->model()->rowCount();
                    closeWindow(back);
                });
            QPointer<QWidget> window(m);
            later([&, window] {
                auto* edit = child<QLineEdit>(window, "Edit1");
                QTimer::singleShot(400, [&, window, edit] {
                    auto* panel = child<QWidget>(window, "panel_sql_wait");
                    panelShown = panel && panel->isVisible();
                    editDisabled = !edit->isEnabled();
                    if (how == "button")
                        click(child<QPushButton>(panel, "btnSqlCancel"));
                    else if (how == "escape")
                        key(Qt::Key_Escape);
                    else
                        window->close();
                });
                click(edit);
                key(Qt::Key_Return);
                if (how == "close") closed = QTest::qWaitFor([window] { return !window || !window->isVisible(); });
            });
        });
        app.open("ETASQLdenVeriAl1");
        QVERIFY(app.waitAnswered(15000));
        QVERIFY(rowsBefore > 0);
        QVERIFY(panelShown);
        QVERIFY(editDisabled);
        QVERIFY2(app.answers->seen.value(1).contains("SQL sorgusu iptal edildi"),
                 qPrintable(app.answers->seen.join(" | ")));
        QCOMPARE(app.server.attentionCount(), 1);
        if (how == "close") {
            QVERIFY(closed);
        } else {
            QCOMPARE(rowsAfterCancel, 0); // never a list cut short
            QCOMPARE(rowsAgain, rowsBefore);
        }
        QVERIFY(app.answers->unexpected.isEmpty());
    }
};

QTEST_MAIN(TestGuiErp)
#include "test_gui_erp.moc"
