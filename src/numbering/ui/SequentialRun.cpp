#include "SequentialRun.h"

#include "common/Messages.h"
#include "common/ui/UiContext.h"
#include "common/ui/Workspace.h"
#include "numbering/Numerators.h"
#include "numbering/ui/Tnumfrom.h"
#include "records/RecordTable.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <limits>
#include <memory>

namespace SequentialRun {

void run(Workspace& w, UiContext& ctx, Tnumfrom& dialog) {
    if (!w.commitTyping()) return;
    if (ctx.modal.run(dialog) != QDialog::Accepted) return;
    const Numerators::Sequential values = dialog.values();
    const qint64 count = values.count();
    RecordTable& table = w.TTAB();
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);

    // The record count of a data file is an int.
    const qint64 room = std::numeric_limits<int>::max() - qint64(table.recordCount());
    if (count > room) {
        ctx.messages.warning(
            QStringLiteral("\r\n%1 numara üretilemez: bir veri dosyası en çok %2 kayıt tutar, "
                           "bu dosyada %3 kayıt var.\r\n\r\nİşlem yapılmadı.")
                .arg(turkish.toString(count), turkish.toString(std::numeric_limits<int>::max()),
                     turkish.toString(table.recordCount())));
        return;
    }
    if (count > Numerators::Sequential::kConfirmAbove &&
        !ctx.messages.askYesNo(
            Messages::Kind::Confirmation,
            QStringLiteral("\r\n%1 numara üretilecek. Bu işlem uzun sürer ve veri dosyasını "
                           "büyütür.\r\n\r\nDevam edilsin mi?")
                .arg(turkish.toString(count)),
            Messages::No))
        return;

    // The grid gives way to the progress bar while the run goes.
    QProgressBar* bar = &w.progressBar();
    w.setRecordsShown(false);
    bar->setRange(0, int(count));
    bar->setValue(0);
    bar->show();
    const auto restore = qScopeGuard([&w, bar] {
        w.setRecordsShown(true);
        bar->hide();
    });

    std::unique_ptr<QProgressDialog> progress;
    if (count >= kCancellableFrom) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Numaralar üretiliyor..."),
                                                     QStringLiteral("İptal"), 0, int(count), w.dialogParent());
        progress->setObjectName(QStringLiteral("numaratorIlerleme"));
        progress->setWindowTitle(QStringLiteral("Numaratör"));
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setAutoReset(false);
        progress->setAutoClose(false);
        progress->setMinimumDuration(0);
        progress->setValue(0);
        progress->show(); // at once, not after a delay
    }
    const qint64 added = Numerators::run(
        table, values,
        [bar, &progress](qint64 done) {
            bar->setValue(int(done));
            if (progress && !progress->wasCanceled()) progress->setValue(int(done));
            QCoreApplication::processEvents();
        },
        [&progress] { return progress && progress->wasCanceled(); });
    progress.reset();
    if (added < count)
        ctx.messages.information(QStringLiteral("\r\nNumara üretimi iptal edildi: %1 kayıt eklendi.")
                                     .arg(turkish.toString(added)));
}

} // namespace SequentialRun
