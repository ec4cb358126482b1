#pragma once

#include <QString>

class QWidget;

// What an open or save dialog shows.
struct FileDialogSpec {
    QString objectName;
    QString title;
    QString directory;
    QString filter; // "Name (*.ext)"
    QString defaultSuffix;
};

// Asks the user for a file. The program's chooser shows the platform dialog;
// tests install one that answers from a script. An empty result is a cancel.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // An existing file in an existing folder.
    virtual QString openFile(QWidget* parent, const FileDialogSpec& spec);
    // A file in an existing folder; an existing file is replaced without asking.
    virtual QString saveFile(QWidget* parent, const FileDialogSpec& spec);
};
