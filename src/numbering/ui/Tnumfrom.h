#pragma once

#include "common/ui/ModalForm.h"
#include "common/ui/UiContext.h"
#include "numbering/Numerators.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Numaratör": a range of whole numbers, optionally formatted, as records.
// The entries stay in memory between uses; nothing is stored on disk.
class Tnumfrom : public ModalForm {
public:
    static const QString kHelpText;
    static const QString kRangeWarning;

    Tnumfrom(UiContext& ctx, QWidget* parent = nullptr);

    void formShow() override;
    // OK closes only with a valid range; the warning keeps the dialog open.
    void done(int r) override;
    Numerators::Sequential values() const;

    QSpinBox* e1;
    QSpinBox* e2;
    QLineEdit* e3;
    QLineEdit* Edit1;
    QPushButton* RzBitBtn3;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox1;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn2;

private:
    UiContext& m_ctx;
};
