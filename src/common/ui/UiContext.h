#pragma once

#include <QString>

class CredentialStore;
class FileChooser;
class Messages;
class ModalRunner;
class ReportOutput;

// What every window of the program shares.
struct UiContext {
    Messages& messages;
    ModalRunner& modal;
    FileChooser& files;
    ReportOutput& output;
    QString programDir;                     // ends in '/'
    CredentialStore* credentials = nullptr; // null: the system's credential store
};
