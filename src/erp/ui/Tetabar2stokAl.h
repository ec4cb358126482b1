#pragma once

#include "ErpWindow.h"

#include <array>
#include <memory>

class DescriptionTemplates;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "Barkod'dan Stok Al": a scanned barcode's stock card, priced and described
// by the templates, becomes one label record at once.
class Tetabar2stokAl : public ErpWindow {
public:
    Tetabar2stokAl(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords, QWidget* parent = nullptr);
    ~Tetabar2stokAl() override;

    void formShow() override;
    void formClose(int result) override;
    // Enter in the barcode box.
    void scan();

    static QString barcodeQuery(const QString& barcode);

    DescriptionTemplates* templates;
    QComboBox* drpSTKFIYNO;
    QSpinBox* drpSTKFIYITEMNO;
    QLineEdit* txtBarkod;
    QLabel* lblInfo;

private:
    void warn(const QString& text);
};
