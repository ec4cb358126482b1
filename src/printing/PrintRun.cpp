#include "PrintRun.h"

#include "Barcode.h"
#include "common/AppError.h"
#include "common/Messages.h"
#include "common/TextRules.h"
#include "records/RecordTable.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

QByteArray readPicture(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("\r\nResim dosyası okunamadı: %1\r\n%2").arg(path, f.errorString()));
    return f.readAll();
}

bool pictureWanted(const QString& path, int height, int width) {
    return QFileInfo::exists(path) && height > 0 && width > 0;
}

} // namespace

QString PrintRun::missingLabelSize(const LayoutSettings& s) {
    QStringList zero;
    if (!(s.labelHeight > 0))
        zero << QStringLiteral("Etiket Yüksekliği %1 mm").arg(TextRules::shortestDecimal(s.labelHeight));
    if (!(s.labelWidth > 0))
        zero << QStringLiteral("Etiket Genişliği %1 mm").arg(TextRules::shortestDecimal(s.labelWidth));
    if (zero.isEmpty()) return {};
    return QStringLiteral("\r\nEtiket ölçüleri girilmemiş: %1.\r\n\r\nAyarlar sayfasında etiket "
                          "yüksekliğini ve genişliğini girip \"Ayarları Kaydet\" ile kaydedin ya da \"Ayar "
                          "Yükle\" ile bir ayar dosyası yükleyin.\r\n\r\n*** İşlem gerçekleştirilmedi.")
        .arg(zero.join(QStringLiteral(", ")));
}

QString PrintRun::lineBreaks(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("+++"), QLatin1String("\r\n"));
    return t;
}

int PrintRun::labelCount(std::optional<double> quantity) {
    if (!quantity || !std::isfinite(*quantity)) return 0;
    const double n = TextRules::roundHalfEven(*quantity);
    return n < 1 ? 0 : n > 1e7 ? 10000000 : int(n);
}

LabelRows PrintRun::buildRows(RecordTable& table, int mode, const QByteArray& logo,
                              const std::function<const QByteArray&()>& domesticLogo, bool domesticControl,
                              bool domesticFlag) {
    const auto domesticRecord = [domesticControl, domesticFlag](const LabelRecord& r) {
        return domesticControl ? r.MENSEI == QLatin1String("052") || r.MENSEI == QLatin1String("TR")
                               : domesticFlag;
    };
    // Only the records and their label counts are noted here; the rows are
    // made from the records when the output asks for a page of them.
    const auto domestic = std::make_shared<QByteArray>();
    LabelRows rows([&table, logo, domestic, domesticRecord](int record) {
        const LabelRecord r = table.rowAt(record);
        LabelRow row{r.NM, lineBreaks(r.TN), lineBreaks(r.TN2), lineBreaks(r.TN3), lineBreaks(r.TN4), logo,
                     {}};
        if (domesticRecord(r)) row.YULogo = *domestic;
        return row;
    });
    bool domesticRead = false;
    auto take = [&](const LabelRecord& r) {
        const int n = labelCount(r.ADET);
        if (n == 0) return;
        rows.addRecord(table.currentRow(), n);
        // Read now, so that a missing file stops the run before any output.
        if (!domesticRead && domesticRecord(r)) {
            *domestic = domesticLogo();
            domesticRead = true;
        }
    };
    switch (mode) {
    case PrintRun::AllPreview:
    case PrintRun::AllPrint:
        table.first();
        while (!table.atEnd()) {
            take(table.current());
            table.next();
        }
        break;
    case PrintRun::ActivePreview:
    case PrintRun::ActivePrint:
        if (table.currentRow() >= 0) take(table.current());
        break;
    case PrintRun::FromActivePreview:
    case PrintRun::FromActivePrint:
        while (table.currentRow() >= 0 && !table.atEnd()) {
            take(table.current());
            table.next();
        }
        break;
    default:
        break;
    }
    return rows;
}

std::optional<PrintJob> PrintRun::prepare(const Context& c, int mode) {
    const LayoutSettings& s = c.settings;
    // Logos: shown when the file is there and its box has a size.
    const QString logoPath = c.programDir + QStringLiteral("Logo.bmp");
    const QString domesticPath = c.programDir + QStringLiteral("YMLogo.bmp");
    const bool logoFlag = pictureWanted(logoPath, s.logoHeight, s.logoWidth);
    const bool domesticFlag = pictureWanted(domesticPath, s.domesticLogoHeight, s.domesticLogoWidth);

    // The report type; a type outside the list (an edited ini file) is no layout either.
    const QStringList types = LayoutSettings::reportTypeNames();
    if (s.reportType < 0 || s.reportType >= types.size() || types[s.reportType] == QLatin1String("---")) {
        c.messages.show(Messages::Kind::Plain, Messages::defaultCaption(Messages::Kind::Plain),
                        QStringLiteral("RAPOR TÜRÜ GEÇERSİZ"), Messages::Ok, Messages::Ok);
        return std::nullopt;
    }
    // The grid takes the focus where the record page shows.
    if (c.focusGrid) c.focusGrid();
    // The report template must be there, for every report type.
    if (!QFileInfo::exists(c.programDir + QStringLiteral("rapx.rtm"))) {
        c.messages.error(
            QStringLiteral("\r\nRapor dosyası bulunamadı.\r\n\r\nLütfen programı kapatın ve Programın "
                           "Kurulumunu çalıştırın."));
        return std::nullopt;
    }
    // A record being edited stops the run.
    if (c.table.state() == RecordTable::State::Insert || c.table.state() == RecordTable::State::Edit) {
        c.messages.warning(
            QStringLiteral("\r\nAktif kayıtta değişiklik yapılmış.\r\n\r\nDeğişikliği iptal edin veya "
                           "kaydedin.\r\n\r\n*** İşlem gerçekleştirilmedi."));
        return std::nullopt;
    }
    // Without records there is nothing to print.
    if (c.table.recordCount() == 0) return std::nullopt;
    // Without a layout (a first run: no layout file, the page's initial values)
    // every label would come out blank; say so once instead of printing them.
    if (const QString missing = missingLabelSize(s); !missing.isEmpty()) {
        c.messages.warning(missing);
        return std::nullopt;
    }

    // The walks below go through every record: views hear once where the
    // current record ends up, not at every step (a grid nobody sees would
    // otherwise follow a million moves).
    const RecordTable::QuietMoves quiet(c.table);
    // The label rows. Each picture file is read once, when a row first needs it,
    // and its bytes are shared by every row.
    const QByteArray logo = logoFlag ? readPicture(logoPath) : QByteArray();
    QByteArray domestic;
    bool domesticRead = false;
    const auto domesticLogo = [&]() -> const QByteArray& {
        if (!domesticRead) {
            domestic = readPicture(domesticPath);
            domesticRead = true;
        }
        return domestic;
    };
    PrintJob job;
    job.rows = buildRows(c.table, mode, logo, domesticLogo, s.domesticByOrigin, domesticFlag);
    if (job.rows.empty()) return std::nullopt;

    // The layout and the barcode type.
    job.geometry = LabelGeometry::compute(s);
    job.barcodeType = c.barcodeType >= 0 && c.barcodeType < Barcode::kTypeCount ? c.barcodeType : 0;
    job.showLogo = logoFlag;
    job.showDomesticLogo = domesticFlag;

    // Every record's number checked against the barcode type, sheet layouts only.
    if (job.geometry.report == LabelGeometry::Report::Sheet && job.barcodeType >= Barcode::Ean13) {
        c.table.first();
        while (!c.table.atEnd()) {
            if (!Barcode::contentValid(job.barcodeType, c.table.current().NM)) {
                c.messages.error(Barcode::contentErrorText(job.barcodeType));
                return std::nullopt;
            }
            c.table.next();
        }
    }
    // The caller produces the report; sheet layouts start from the first record.
    if (job.geometry.report == LabelGeometry::Report::Sheet) c.table.first();
    return job;
}

QString PrintRun::quietZoneNote(const PrintJob& job) {
    const LabelGeometry& g = job.geometry;
    const int type = job.barcodeType;
    // The space after the symbol depends on its width: the widest symbol
    // that fits decides (one that does not is an error, not a note). The
    // rows are looked through only when the box itself reaches into the
    // quiet zone.
    double widest = Barcode::fixedWidthModules(type);
    if (!g.symbolTooWide(widest).isEmpty()) widest = 0;
    const double boxModules = g.barcodeLength() / g.module();
    if (Barcode::fixedWidthModules(type) == 0 &&
        g.quietZoneShortfalls(type, boxModules).size() > g.quietZoneShortfalls(type, 0).size()) {
        const QString* previous = nullptr;
        for (const LabelRow& row : job.rows) {
            if (previous && *previous == row.NM) continue; // repeated labels of one record
            previous = &row.NM;
            const Barcode::Pattern p = Barcode::encode(type, row.NM);
            if (p.ok() && g.symbolTooWide(p.widthModules).isEmpty())
                widest = std::max(widest, p.widthModules);
        }
    }
    const QStringList lines = g.quietZoneShortfalls(type, widest);
    if (lines.isEmpty()) return {};
    return QStringLiteral("\r\nBarkodun çevresindeki boşluk okuyucunun istediğinden dar:\r\n\r\n") +
           lines.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n\r\nEtiketler basılır, ancak barkod zor okunabilir. \"Barkod Sol Boşluk\", "
                          "\"Barkod Genişliği\" ya da \"Bar genişliği\" ayarını gözden geçirin.");
}
