#pragma once

#include "app/CommandLine.h"

#include <QString>

class CredentialStore;
class QCoreApplication;

// How the program runs: with its window on a screen, or, without one, as an
// unattended batch run that other programs start.
namespace Program {

// Before the application object: where no display can be opened, Qt falls
// back to running without a screen instead of aborting.
void preparePlatform();
// After it: true when windows can be seen (a desktop, or Qt's VNC platform).
bool hasScreen();
// Qt's own dialogs (file, print, input dialogs) in Turkish.
void loadTranslations(QCoreApplication& app);
// What every window shares: the application's title, its font (Arial 8),
// Qt's dialogs in Turkish. Once, after the application object is made.
void setUpApplication(QCoreApplication& app);
// The one line a user sees when the window cannot be shown.
QString noScreenMessage();

// Runs the program once the application object exists; returns the exit
// status. `credentials` null: the system's credential store.
int run(const CommandLine& cl, bool screen, const QString& programDir, CredentialStore* credentials = nullptr);

} // namespace Program
