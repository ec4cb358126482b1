#pragma once

#include "common/ui/ModalForm.h"
#include "common/ui/UiContext.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class NumberService;
class Workspace;

// "VANTO Barkod Basım Modülü": document barcode numbers from the number page
// of the document server, one at a time or a series, as label records of the
// workspace's current data file.
class Tvanto_bar : public ModalForm {
public:
    Tvanto_bar(UiContext& ctx, Workspace& workspace, QWidget* parent = nullptr);

    void formShow() override;
    void formClose(int result) override;
    void RzBitBtn1Click();   // one number
    void RzBitBtn2Click();   // a series
    void navigate(int move); // 0 first, 1 previous, 2 next, 3 last

    QString web_pg; // the number page address
    int timeoutMs;

    QLabel* Label1;
    QLineEdit* Edit1;
    QCheckBox* CheckBox1;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn2;
    QPushButton* RzBitBtn7;
    QPushButton* RzBitBtn8;
    QPushButton *RzBitBtn6, *RzBitBtn5, *RzBitBtn4, *RzBitBtn3;
    QLabel* lblDurum; // shows that a request is waiting

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The answer, or nothing after the failure was shown or the request was
    // cancelled. The window's controls are off while it waits.
    std::optional<QString> request(const QString& count);
    void cancelRequest();
    void plain(const QString& text);

    UiContext& m_ctx;
    Workspace& m_workspace;
    NumberService* m_pending = nullptr; // the request being waited for
};
