#include "FileChooser.h"

#include <QFileDialog>

namespace {
QString run(QWidget* parent, const FileDialogSpec& spec, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, spec.title, spec.directory, spec.filter);
    dialog.setObjectName(spec.objectName);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(spec.defaultSuffix);
    if (mode == QFileDialog::AcceptSave) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}
} // namespace

QString FileChooser::openFile(QWidget* parent, const FileDialogSpec& spec) {
    return run(parent, spec, QFileDialog::AcceptOpen);
}

QString FileChooser::saveFile(QWidget* parent, const FileDialogSpec& spec) {
    return run(parent, spec, QFileDialog::AcceptSave);
}
