#include "app/ui/AppWindows.h"
#include "common/ProgramFolder.h"
#include "common/ui/FileChooser.h"
#include "printing/ui/ReportOutput.h"
#include "common/ui/QtMessages.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkora Basım"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velkora Basım"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    QApplication::setFont(font);

    QtMessages messages;
    ModalRunner modal;
    FileChooser files;
    ReportOutput output;
    UiContext ctx{messages, modal, files, output, ProgramFolder::path()};
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    AppWindows windows(ctx, arguments);
    messages.setParent(&windows.barform());
    windows.barform().show();
    return QApplication::exec();
}
