#pragma once

// Drives the real program as a user does: the real main window and dialogs,
// the real message boxes, input events on real widgets, and modal windows
// answered from a timer as they come up. Nothing here writes to a model or
// calls a window's slot.

#include "TestSupport.h"
#include "app/ui/AppWindows.h"
#include "app/ui/Program.h"
#include "common/DisplayText.h"
#include "common/ui/FileChooser.h"
#include "common/ui/QtMessages.h"
#include "printing/ui/ReportOutput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>

// Answers modal windows as they open. Each answer is taken by the next modal
// window that comes up, and a window that becomes the top one again when a
// window above it closes counts as coming up again; a modal window nobody
// expected is noted and closed, so a test fails instead of hanging.
class ModalAnswers : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;

    ModalAnswers() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    ~ModalAnswers() override { m_timer.stop(); }

    void push(Answer a) { m_answers.push_back(std::move(a)); }
    bool allTaken() const { return m_answers.empty(); }

    // Titles of every modal window seen, in order; message boxes as "box: <text>".
    QStringList seen;
    QStringList unexpected;

private:
    void poll() {
        QWidget* m = QApplication::activeModalWidget();
        if (m_handled && (m_handled != m || !m_handled->isVisible())) m_handled = nullptr;
        if (!m || m == m_handled || !m->isVisible()) return;
        m_handled = m;
        auto* box = qobject_cast<QMessageBox*>(m);
        seen << (box ? QStringLiteral("box: ") + box->text() : m->windowTitle());
        if (m_answers.empty()) {
            unexpected << seen.last();
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
            return;
        }
        Answer a = std::move(m_answers.front());
        m_answers.pop_front();
        // From the event loop, not from this timer: an answer that opens another
        // modal window waits in it while this timer goes on answering.
        QPointer<QWidget> target(m);
        QTimer::singleShot(0, this, [a = std::move(a), target] {
            if (target) a(target);
        });
    }

    QTimer m_timer;
    std::deque<Answer> m_answers;
    QPointer<QWidget> m_handled;
};

namespace gui {

// Lets queued events run, as the event loop between two user actions would.
inline void settle(int ms = 20) {
    QTest::qWait(ms);
}

// A click on a window that is not the active one makes it active first, as
// the window system does (the offscreen platform leaves no window active
// after a modal one closes).
inline void activate(QWidget* window) {
    if (window->isActiveWindow()) return;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QTest::qWaitFor([window] { return window->isActiveWindow(); }, 1000);
}

inline void click(QWidget* w, QPoint at = {}) {
    QVERIFY2(w, "no widget to click");
    activate(w->window());
    if (at.isNull()) at = w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

inline void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Where a key goes: the focused control, else the window on top.
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeModalWidget();
    if (!target) target = QApplication::activeWindow();
    QVERIFY2(target, "no widget has the focus");
    QTest::keyClick(target, Qt::Key(k), mods);
    settle();
}

// Types text one key at a time into whatever has the focus (an editor that
// the first key opens takes the rest).
inline void type(const QString& text) {
    for (QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY2(target, "no widget has the focus");
        QTest::keyClicks(target, QString(c));
    }
    settle();
}

// Clicks a cell of an item view at its visible position (or at `at` inside it).
inline void clickCell(QAbstractItemView* view, int row, int column, QPoint at = {}) {
    const QModelIndex idx = view->model()->index(row, column);
    view->scrollTo(idx);
    const QRect r = view->visualRect(idx);
    QVERIFY2(r.isValid(), "cell not visible");
    click(view->viewport(), at.isNull() ? r.center() : r.topLeft() + at);
}

inline void doubleClickCell(QAbstractItemView* view, int row, int column) {
    const QModelIndex idx = view->model()->index(row, column);
    view->scrollTo(idx);
    const QPoint p = view->visualRect(idx).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    settle();
}

// Clicks the button that opens `menu`, then the item.
inline void chooseFromMenu(QWidget* button, QAction* item) {
    click(button);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu, "the menu did not open");
    const QRect r = menu->actionGeometry(item);
    QVERIFY2(r.isValid(), "the item is not in the open menu");
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, r.center());
    settle();
}

// The button of a dialog with this caption ("Tamam", "Evet"...), '&' ignored.
inline QAbstractButton* buttonIn(QWidget* dialog, const QString& caption) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove(u'&') == caption) return b;
    return nullptr;
}

template <class W> W* child(QWidget* parent, const char* name) {
    return parent->findChild<W*>(QLatin1String(name));
}

} // namespace gui

// One started program in its own program folder, shown on screen and driven
// through input events. Message boxes and dialogs are the program's own.
struct GuiApp {
    TempProgramFolder dir;
    QtMessages messages;
    ModalRunner modal;
    FileChooser files;
    ReportOutput output;
    MemoryCredentials credentials;
    std::unique_ptr<ModalAnswers> answers;
    std::unique_ptr<UiContext> ctx;
    std::unique_ptr<AppWindows> windows;

    // A layout to print with: a 40 × 80 mm label on the report type of the
    // settings file (without one the print run stops and says so).
    static constexpr const char* kLabelLayout =
        "[AYARLAR]\r\npgtp=10\r\nbilgilerxxx=40\r\nColumnWidthx=80\r\nRzSpinEdit3=5\r\nRzSpinEdit4=8\r\n"
        "RzSpinEdit1=20\r\nRzSpinEdit2=70\r\n";

    explicit GuiApp(const QByteArray& ini = {}) {
        static const bool setUp = [] {
            Program::setUpApplication(*qApp);
            return true;
        }();
        Q_UNUSED(setUp);
        if (!ini.isNull()) writeFile(dir.file("barkod_ayarlar.ini"), ini);
    }
    ~GuiApp() {
        windows.reset();
        answers.reset();
    }
    Tbarform& start(const QStringList& arguments = {}) {
        answers = std::make_unique<ModalAnswers>();
        ctx =
            std::make_unique<UiContext>(UiContext{messages, modal, files, output, dir.path(), &credentials});
        windows = std::make_unique<AppWindows>(*ctx, arguments);
        Tbarform& w = windows->barform();
        messages.setParent(&w);
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w)) qWarning("main window not active");
        gui::settle();
        return w;
    }
    Tbarform& w() { return windows->barform(); }
    void restart() {
        windows.reset();
        start();
    }

    // The next modal window is answered by `a`.
    void then(ModalAnswers::Answer a) { answers->push(std::move(a)); }
    // The next message box: its text is checked, then the button is clicked.
    void thenBox(const QString& text, const QString& button = QStringLiteral("Tamam")) {
        then([text, button](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            if (!box) {
                qWarning("expected a message box, got %s", qPrintable(m->windowTitle()));
                m->close();
                return;
            }
            if (box->text() != toDisplayLineBreaks(text))
                qWarning("message box text\n  %s\nexpected\n  %s", qPrintable(box->text()),
                         qPrintable(toDisplayLineBreaks(text)));
            if (QAbstractButton* b = gui::buttonIn(box, button))
                b->click();
            else
                box->reject();
        });
    }
    // The next modal window is closed by the button with this caption.
    void thenClick(const QString& caption) {
        then([caption](QWidget* m) {
            if (QAbstractButton* b = gui::buttonIn(m, caption))
                b->click();
            else if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
        });
    }
    // Waits until every answer was taken (or the time is up).
    bool waitAnswered(int ms = 5000) {
        return QTest::qWaitFor([this] { return answers->allTaken(); }, ms);
    }
};
