#pragma once

#include "common/ui/ModalForm.h"

class QListWidget;
class QPushButton;

// "Gruplar": the list of data files to open or delete.
class Tgrup_islemleri : public ModalForm {
public:
    explicit Tgrup_islemleri(QWidget* parent = nullptr);

    // Lists the "*.db" files of the folder, sorted by name.
    void setFolder(const QString& folder);
    void refresh();
    int fileCount() const;
    // The selected name, or an empty text when none is selected.
    QString selectedName() const;
    void selectName(const QString& name);

    QListWidget* filex;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    QString m_folder;
};
