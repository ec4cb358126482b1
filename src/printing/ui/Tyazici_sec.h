#pragma once

#include "common/ui/ModalForm.h"

#include <QStringList>

class QComboBox;
class QPushButton;
class QSpinBox;

// "Yazıcı Seçimi": printer and number of copies for a command-line print.
class Tyazici_sec : public ModalForm {
public:
    static constexpr const char* kNoPrinter = "<Yazıcı Bulunamadı>";

    explicit Tyazici_sec(QWidget* parent = nullptr);

    // Fills the printer list from the given names (the system's by default).
    void formShow() override;
    void fillPrinters(const QStringList& names, const QString& current);
    QString printerName() const;
    int copies() const;

    QSpinBox* yz_adet;
    QComboBox* prnList;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
