#include "ImportCommands.h"

#include "common/Messages.h"
#include "common/ui/FileChooser.h"
#include "common/ui/Workspace.h"
#include "import/ExcelImport.h"

#include <QCoreApplication>
#include <QProgressBar>

// --- Excel -----------------------------------------------------------------------

void ImportCommands::ExceldenVeriAl1Click() {
    if (!m_w.commitTyping()) return;
    const QString path = m_ctx.files.openFile(
        m_w.dialogParent(), {QStringLiteral("dataIm"), QStringLiteral("Excel Sütun Formatı: Barkod No | Tanım 1 | Tanım 2"),
               m_ctx.programDir, QStringLiteral("Excel Dosyası (*.xls *.xlsx)"), QString()});
    if (path.isEmpty()) return;
    if (m_ctx.messages.show(
            Messages::Kind::Warning, QStringLiteral("Dikkat"),
            QStringLiteral("\r\nOkunacak Excel dökümanının formatı;\r\n- Veriler birinci sayfada "
                           "olmalıdır\r\n- İlk beş sütun okunacaktır.\r\n- Veriler ilk satırdan itibaren "
                           "okunacaktır, bu sebeple başlık satırı ayırmayınız\r\n\r\nişleme devam "
                           "edilsin mi?"),
            Messages::Yes | Messages::No, Messages::No) != Messages::Yes)
        return;
    QProgressBar* bar = &m_w.progressBar();
    const ExcelImport::Result r = ExcelImport::run(path, m_w.TTAB(), [bar](int done, int total) {
        if (bar->maximum() != total) bar->setRange(0, total);
        bar->setValue(done);
        bar->show();
        QCoreApplication::processEvents();
    });
    if (r.noSheet) {
        m_ctx.messages.warning(QStringLiteral("\r\nBELİRLENEN DOSYADA SAYFA BULUNAMADI."));
        return;
    }
    m_ctx.messages.warning(ExcelImport::endMessage(r));
}
