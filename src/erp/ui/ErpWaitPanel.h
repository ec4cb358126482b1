#pragma once

#include "erp/ErpConnection.h"

#include <QFrame>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// Shown over an ERP window while its query runs longer than a blink: what is
// being done, how far, and "İptal". The window's own controls are disabled
// meanwhile, so nothing else starts; its events keep being handled.
class ErpWaitPanel : public QFrame, public ErpWait {
public:
    explicit ErpWaitPanel(QWidget* window);

    Outcome wait(const ErpCall& call, const QDeadlineTimer& deadline, bool cancellable) override;
    bool waiting() const { return m_waiting; }
    void requestCancel() { m_cancelRequested = true; }

    // Progress shown by the window itself as well (its own bar), or nothing.
    std::function<void(int done, int total)> onProgress;

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_waiting = false;
    bool m_cancelRequested = false;
};
