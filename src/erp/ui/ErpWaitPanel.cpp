#include "ErpWaitPanel.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Most calls end within this; the window is not redrawn for them.
constexpr int kQuietMs = 150;
constexpr int kTickMs = 20;
} // namespace

ErpWaitPanel::ErpWaitPanel(QWidget* window) : QFrame(window) {
    setObjectName(QStringLiteral("panel_sql_wait"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_cancel = new QPushButton(QStringLiteral("İptal"), this);
    m_cancel->setObjectName(QStringLiteral("btnSqlCancel"));
    m_cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { requestCancel(); });
    hide();
}

ErpWait::Outcome ErpWaitPanel::wait(const ErpCall& call, const QDeadlineTimer& deadline, bool cancellable) {
    m_cancelRequested = false;
    const qint64 left = deadline.remainingTime();
    if (call.waitFor(left < 0 ? kQuietMs : int(qMin<qint64>(left, kQuietMs)))) return Outcome::Finished;
    if (deadline.hasExpired()) return Outcome::Expired;

    QWidget* window = parentWidget();
    QPointer<QWidget> focus = QApplication::focusWidget();
    QList<QPointer<QWidget>> disabled;
    for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == this || !w->isEnabled()) continue;
        w->setEnabled(false);
        disabled << w;
    }
    m_waiting = true;
    m_text->setText(cancellable ? call.what() : QStringLiteral("Sorgu iptal ediliyor, sunucunun yanıtı bekleniyor..."));
    m_cancel->setEnabled(cancellable);
    const QSize size(qMax(360, sizeHint().width()), sizeHint().height());
    setGeometry(QRect(QPoint((window->width() - size.width()) / 2, (window->height() - size.height()) / 2), size));
    show();
    raise();
    if (cancellable) m_cancel->setFocus();
    const auto restore = qScopeGuard([&] {
        hide();
        m_waiting = false;
        for (const QPointer<QWidget>& w : disabled)
            if (w) w->setEnabled(true);
        if (focus) focus->setFocus();
    });

    QEventLoop loop;
    QTimer tick;
    Outcome outcome = Outcome::Finished;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (call.finished()) {
            outcome = Outcome::Finished;
        } else if (deadline.hasExpired()) {
            outcome = Outcome::Expired;
        } else if (cancellable && m_cancelRequested) {
            outcome = Outcome::Cancelled;
        } else {
            const int total = call.total();
            m_bar->setRange(0, total > 0 ? total : 0);
            if (total > 0) m_bar->setValue(qMin(call.done(), total));
            if (onProgress) onProgress(call.done(), total);
            return;
        }
        loop.quit();
    });
    tick.start(kTickMs);
    loop.exec();
    return outcome;
}
