#include "app/CommandLine.h"
#include "app/ui/BatchRun.h"
#include "app/ui/Program.h"
#include "common/ConsoleMessages.h"
#include "common/ProgramFolder.h"

#include <QApplication>
#include <cstdio>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// While the platform is chosen, Qt's notes (a display it could not open, a
// runtime folder) would reach a calling program's standard error; whether the
// window can be shown is ours to say, in one clear line.
void quietStart(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type == QtFatalMsg) g_defaultHandler(type, context, msg);
}

// The calling program of an unattended run reads standard error: only our
// one-line reasons go there.
void onlyFatal(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtFatalMsg) ConsoleMessages::writeLine({}, msg);
}

} // namespace

int main(int argc, char* argv[]) {
    Program::preparePlatform();
    g_defaultHandler = qInstallMessageHandler(quietStart);

    QApplication app(argc, argv); // takes Qt's own options (-platform ...) off the command line
    Program::setUpApplication(app);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const CommandLine cl = CommandLine::parse(arguments);
    const bool screen = Program::hasScreen();
    qInstallMessageHandler(screen ? g_defaultHandler : onlyFatal);
    if (cl.help) {
        std::fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!cl.error.isEmpty()) {
        ConsoleMessages::writeLine({}, cl.error);
        return BatchRun::NeedsScreen;
    }
    return Program::run(cl, screen, ProgramFolder::path());
}
