// Controls show their whole text at the main window's own size: the
// drop-down lists when opened and closed, the number boxes of the settings
// page after a long value was typed.
#include "layout/ui/SettingsPage.h"
#include "support/GuiDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>

using namespace gui;

namespace {

// The main window's size: 947 × 551 of client area inside a 5-pixel border.
const QSize kWindowSize(947 + 10, 551 + 10);

void clickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    click(bar, bar->tabRect(index).center());
}

void showSettingsPage(Tbarform& w) {
    clickTab(w.findChild<QTabWidget*>(QStringLiteral("PageControl1")), 1);
}

// Where a line edit draws its text, as its paint event lays it out.
QRect textArea(const QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->contentsRect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.state |= QStyle::State_Sunken;
    const int horizontalMargin = 2; // QLineEdit's own, on either side
    return e->style()
        ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
        .marginsRemoved(e->textMargins())
        .adjusted(horizontalMargin, 0, -horizontalMargin, 0);
}

// The width a line edit's text takes without scrolling: the glyphs, the
// cursor, and the font's overhanging bearings on either side.
int textNeeds(const QLineEdit* e, const QString& text) {
    const QFontMetrics fm = e->fontMetrics();
    return fm.horizontalAdvance(text) + 1 + qMax(0, -fm.minLeftBearing()) + qMax(0, -fm.minRightBearing());
}

// Where a closed combo box draws the chosen item's text.
QRect labelArea(QComboBox* c) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.currentText = c->currentText();
    opt.subControls = QStyle::SC_All;
    return c->style()
        ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c)
        .adjusted(1, 0, -1, 0);
}

QAbstractItemView* openPopup(QComboBox* combo) {
    click(combo);
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000)) return nullptr;
    return view;
}

} // namespace

class TestGuiLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Program::setUpApplication(*qApp); // the program's own font, as its start sets it
        m_style = QApplication::style()->name();
    }
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }
    void cleanup() { QApplication::setStyle(m_style); }

    // An opened drop-down list shows every item whole, in a style that opens
    // the list as a menu and in one that opens it as wide as the box (the
    // users' Windows); the closed list shows whatever item is chosen whole.
    void dropDownShowsWholeItems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onSettingsPage");
        QTest::addColumn<QString>("style");
        for (const char* style : {"Fusion", "Windows"}) {
            QTest::addRow("Barkod Türü, %s", style)
                << QStringLiteral("typex") << false << QString::fromLatin1(style);
            QTest::addRow("Rapor Türü, %s", style)
                << QStringLiteral("rapor_turu") << true << QString::fromLatin1(style);
        }
    }
    void dropDownShowsWholeItems() {
        QFETCH(QString, name);
        QFETCH(bool, onSettingsPage);
        QFETCH(QString, style);
        QApplication::setStyle(style);
        GuiApp app;
        Tbarform& w = app.start();
        if (onSettingsPage) showSettingsPage(w);
        auto* combo = w.findChild<QComboBox*>(name);
        QVERIFY(combo);

        QAbstractItemView* view = openPopup(combo);
        QVERIFY2(view, "the list did not open");
        const int room = view->viewport()->width();
        const QFontMetrics fm = view->fontMetrics();
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (int row = 0; row < combo->count(); ++row) {
            const QModelIndex idx = view->model()->index(row, combo->modelColumn(), view->rootIndex());
            const QString text = idx.data().toString();
            // The item's own margins (check column, padding) as its delegate lays it out.
            const int needs =
                qMax(view->sizeHintForIndex(idx).width(), fm.horizontalAdvance(text) + 2 * margin);
            QVERIFY2(
                needs <= room,
                qPrintable(
                    QStringLiteral("\"%1\" needs %2, the list shows %3").arg(text).arg(needs).arg(room)));
        }
        QWidget* popup = view->window();
        QVERIFY2(popup->screen()->geometry().contains(popup->geometry()), "the list runs off the screen");
        const int chosen = combo->currentIndex();
        key(Qt::Key_Escape);
        QVERIFY(!view->isVisible());
        QCOMPARE(combo->currentIndex(), chosen);

        // Each item chosen in the opened list with the arrow keys and Enter.
        for (int row = 0; row < combo->count(); ++row) {
            QVERIFY(openPopup(combo));
            const int steps = row - combo->currentIndex();
            for (int i = 0; i < qAbs(steps); ++i)
                key(steps > 0 ? Qt::Key_Down : Qt::Key_Up);
            key(Qt::Key_Return);
            QCOMPARE(combo->currentIndex(), row);
            const QString text = combo->currentText();
            const int needs = combo->fontMetrics().horizontalAdvance(text);
            const int shown = labelArea(combo).width();
            QVERIFY2(
                needs <= shown,
                qPrintable(
                    QStringLiteral("\"%1\" needs %2, the box shows %3").arg(text).arg(needs).arg(shown)));
        }
        QCOMPARE(combo->visibleRegion(), QRegion(combo->rect()));
        QCOMPARE(w.size(), kWindowSize);
    }

    // A long value typed into a number box of the settings page is shown
    // whole once the user leaves the box, and every box lies inside the
    // window at its own size.
    void numberBoxShowsWholeValue_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("subPage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const QString decimal = QStringLiteral("1234,567891");
        const QString decimalShown = QStringLiteral("1.234,567891");
        const char* const objectPage[] = {
            "etiket_yukseklik", "ColumnWidthx",    "RzSpinEdit3",    "RzSpinEdit4",     "RzSpinEdit1",
            "RzSpinEdit2",      "SpinEdit1",       "SpinEdit1q",     "SpinEdit1x",      "SpinEdit1y",
            "SpinEdit1_2",      "SpinEdit1q_2",    "SpinEdit1x_2",   "SpinEdit1y_2",    "tn3_SpinEdit1",
            "tn3_SpinEdit1q",   "tn3_SpinEdit1x",  "tn3_SpinEdit1y", "tn4_SpinEdit1_2", "tn4_SpinEdit1q_2",
            "tn4_SpinEdit1x_2", "tn4_SpinEdit1y_2"};
        for (const char* n : objectPage)
            QTest::newRow(n) << QString::fromLatin1(n) << 0 << decimal << decimalShown;
        for (const char* n : {"ek_sol", "ek_ust", "ek_yukseklik", "ek_genislik"})
            QTest::newRow(n) << QString::fromLatin1(n) << 1 << decimal << decimalShown;
        // Whole points: the font sizes.
        for (const char* n : {"RzSpinEdit5", "RzSpinEdit5_2", "tn3_RzSpinEdit5", "tn4_RzSpinEdit5_2"})
            QTest::newRow(n) << QString::fromLatin1(n) << 0 << QStringLiteral("-1234")
                             << QStringLiteral("-1234");
        QTest::newRow("ek_yazi_boyut")
            << QStringLiteral("ek_yazi_boyut") << 1 << QStringLiteral("-1234") << QStringLiteral("-1234");
        // Lengths may be negative.
        QTest::newRow("SpinEdit1q, negative")
            << QStringLiteral("SpinEdit1q") << 0 << QStringLiteral("-1234,567891")
            << QStringLiteral("-1.234,567891");
        // Whole millimetres: the page margins and the logo boxes.
        for (const char* n : {"MarginTopx", "MarginBottomx", "MarginLeftx", "MarginRightx"})
            QTest::newRow(n) << QString::fromLatin1(n) << -1 << QStringLiteral("-1234")
                             << QStringLiteral("-1234");
        for (const char* n : {"logo_left", "logo_top", "logo_h", "logo_w", "ym_logo_left", "ym_logo_top",
                              "ym_logo_h", "ym_logo_w"})
            QTest::newRow(n) << QString::fromLatin1(n) << 2 << QStringLiteral("-1234")
                             << QStringLiteral("-1234");
    }
    void numberBoxShowsWholeValue() {
        QFETCH(QString, name);
        QFETCH(int, subPage);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        GuiApp app;
        Tbarform& w = app.start();
        showSettingsPage(w);
        if (subPage >= 0) clickTab(w.findChild<QTabWidget*>(QStringLiteral("PageControl2")), subPage);
        auto* box = w.findChild<QLineEdit*>(name);
        QVERIFY(box);
        QVERIFY2(box->isVisible(), "the box is not on the page shown");

        click(box);
        QCOMPARE(QApplication::focusWidget(), box);
        key(Qt::Key_A, Qt::ControlModifier);
        type(typed);
        key(Qt::Key_Tab);
        QVERIFY(!box->hasFocus());

        QCOMPARE(box->text(), shown);
        const int needs = textNeeds(box, shown);
        const int room = textArea(box).width();
        QVERIFY2(
            needs <= room,
            qPrintable(QStringLiteral("\"%1\" needs %2, the box shows %3").arg(shown).arg(needs).arg(room)));
        // Not cut by the window's edge nor by the group around it.
        const QRect inWindow(box->mapTo(&w, QPoint(0, 0)), box->size());
        QVERIFY2(w.rect().contains(inWindow), "the box runs past the window's edge");
        QCOMPARE(box->visibleRegion(), QRegion(box->rect()));
        QCOMPARE(w.size(), kWindowSize);
    }

private:
    QString m_style;
};

QTEST_MAIN(TestGuiLayout)
#include "test_gui_layout.moc"
