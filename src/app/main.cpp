#include "app/CommandLine.h"
#include "app/ui/AppWindows.h"
#include "app/ui/BatchRun.h"
#include "common/ConsoleMessages.h"
#include "common/ProgramFolder.h"
#include "common/ui/FileChooser.h"
#include "common/ui/QtMessages.h"
#include "printing/ui/ReportOutput.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine cl = CommandLine::parse(arguments);
    if (cl.help) {
        std::fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", cl.error.toLocal8Bit().constData());
        return BatchRun::NeedsScreen;
    }
    // A run that ends by itself shows no window and needs no display.
    const bool headless = cl.hasArguments() && cl.end;
    if (headless) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The calling program reads standard error: only our one-line reasons go there.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
        });
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkora Basım"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velkora Basım"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    QApplication::setFont(font);

    QtMessages boxes;
    ConsoleMessages console;
    Messages& messages = headless ? static_cast<Messages&>(console) : boxes;
    ModalRunner modal;
    FileChooser files;
    ReportOutput output;
    UiContext ctx{messages, modal, files, output, ProgramFolder::path()};

    AppWindows windows(ctx, arguments);
    Tbarform& w = windows.barform();
    if (headless) {
        w.FormShow();
        if (console.failed()) return BatchRun::Stopped; // the start-up could not open the data file
        int status = BatchRun::run(w, ctx, cl, true);
        if (status == BatchRun::Done && console.failed()) status = BatchRun::Stopped;
        // The end flag ends the program here: the window's closing steps do not run.
        w.TTAB().close();
        return status;
    }
    boxes.setParent(&w);
    w.show();
    if (cl.hasArguments()) QTimer::singleShot(0, &w, [&] { BatchRun::run(w, ctx, cl, false); });
    return QApplication::exec();
}
