#include "Program.h"

#include "app/ui/AppWindows.h"
#include "app/ui/BatchRun.h"
#include "common/ConsoleMessages.h"
#include "common/ui/FileChooser.h"
#include "common/ui/QtMessages.h"
#include "printing/ui/ReportOutput.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace {

// Message boxes for the user at the screen; for a run that ends by itself the
// calling program also gets each failure as one line on standard error.
class ScreenMessages : public Messages {
public:
    ScreenMessages(QtMessages& boxes, bool echo) : m_boxes(boxes), m_echo(echo) {}
    Button show(Kind kind, const QString& caption, const QString& text, int buttons,
                Button defaultButton) override {
        const int before = m_log.count();
        m_log.note(kind);
        if (m_echo && m_log.count() > before) ConsoleMessages::writeLine(caption, text);
        return m_boxes.show(kind, caption, text, buttons, defaultButton);
    }
    const FailureLog& log() const { return m_log; }

private:
    QtMessages& m_boxes;
    bool m_echo;
    FailureLog m_log;
};

bool isScreenless(const QString& platform) {
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           platform == QLatin1String("minimalegl");
}

} // namespace

namespace Program {

void preparePlatform() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    QByteArray platforms = "xcb;offscreen";
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) platforms = "wayland;" + platforms;
    qputenv("QT_QPA_PLATFORM", platforms);
#endif
}

bool hasScreen() {
    return !isScreenless(QGuiApplication::platformName());
}

void loadTranslations(QCoreApplication& app) {
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // Beside the executable first (an installed copy), then Qt's own folder.
    for (const QString& folder :
         QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        auto* t = new QTranslator(&app);
        if (t->load(turkish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(t);
            return;
        }
        delete t;
    }
}

void setUpApplication(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("Velkora Basım"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    QApplication::setFont(font);
    loadTranslations(app);
}

QString noScreenMessage() {
    return QStringLiteral(
        "Ekran bulunamadı: program penceresi açılamıyor. Programı bir masaüstünde çalıştırın, ya da ekransız "
        "bir makinede \"velkora -platform vnc:size=1280x800\" ile başlatıp bir VNC görüntüleyiciyle 5900 "
        "numaralı porta bağlanın, ya da toplu işlem kipini kullanın (örnek: velkora 2 1 --pdf etiket.pdf).");
}

int run(const CommandLine& cl, bool screen, const QString& programDir, CredentialStore* credentials) {
    if (!screen && !cl.end) {
        ConsoleMessages::writeLine({}, noScreenMessage());
        return BatchRun::NeedsScreen;
    }
    ModalRunner modal;
    FileChooser files;
    ReportOutput output;
    BatchRun::FolderLock lock;

    if (!screen) {
        // Nothing is shown: messages go to standard error, one line each.
        ConsoleMessages console;
        if (const QString reason = BatchRun::screenNeeded(cl, programDir); !reason.isEmpty()) {
            console.error(reason);
            return BatchRun::NeedsScreen;
        }
        if (const int refused = BatchRun::begin(cl, programDir, false, console, lock);
            refused != BatchRun::Done)
            return refused;
        UiContext ctx{console, modal, files, output, programDir, credentials};
        AppWindows windows(ctx, {});
        Tbarform& w = windows.barform();
        w.FormShow();
        if (!w.TTAB().isOpen()) return BatchRun::DataFileError; // start-up has said why
        int status = BatchRun::run(w, ctx, console.log(), cl, false);
        if (status == BatchRun::Done && console.failed()) status = BatchRun::Stopped;
        // The end flag ends the program here: the window's closing steps do not run.
        w.TTAB().close();
        return status;
    }

    QtMessages boxes;
    ScreenMessages messages(boxes, cl.end);
    UiContext ctx{messages, modal, files, output, programDir, credentials};
    AppWindows windows(ctx, {});
    Tbarform& w = windows.barform();
    boxes.setParent(&w);
    // Checks and the folder lock come before the window's start-up opens the data file.
    const int refused =
        cl.hasArguments() ? BatchRun::begin(cl, programDir, true, messages, lock) : BatchRun::Done;
    if (refused != BatchRun::Done && cl.end) return refused;
    w.show();
    if (!cl.hasArguments() || refused != BatchRun::Done) return QApplication::exec();
    if (!cl.end) {
        QTimer::singleShot(0, &w, [&] {
            BatchRun::run(w, ctx, messages.log(), cl, true);
            lock.reset(); // the window stays; other batch runs may go on
        });
        return QApplication::exec();
    }
    // The mode's work with the window on screen (a preview, the printer
    // choice), then the program ends.
    if (!w.TTAB().isOpen()) return BatchRun::DataFileError; // start-up has said why
    int status = BatchRun::run(w, ctx, messages.log(), cl, true);
    if (status == BatchRun::Done && messages.log().count() > 0) status = BatchRun::Stopped;
    w.TTAB().close();
    return status;
}

} // namespace Program
