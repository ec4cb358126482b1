#include "ImportCommands.h"

#include "common/AppError.h"
#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/TextRules.h"
#include "common/ui/FileChooser.h"
#include "common/ui/Workspace.h"
#include "import/BatchFiles.h"
#include "import/ClipboardRead.h"
#include "layout/LayoutSettings.h"
#include "printing/PrintRun.h"
#include "records/RecordTable.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

ImportCommands::ImportCommands(Workspace& w, UiContext& ctx, QWidget* parent)
    : QObject(parent), m_w(w), m_ctx(ctx) {
    ppweb = new QMenu(parent);
    ppweb->setObjectName(QStringLiteral("ppweb"));
    auto item = [this](const QString& text, const char* name) {
        QAction* a = ppweb->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    // The keys are shown only: F7 and F8 go through the window's own key handling.
    BellektenVeriOku1 = item(QStringLiteral("Bellekten Veri Oku ( Olduğu Gibi )\tF7"), "BellektenVeriOku1");
    BellektenVeriOku21 = item(QStringLiteral("Bellekten Veri Oku ( Parselle )\tF8"), "BellektenVeriOku21");
    ppweb->addSeparator();
    webprn1 = item(QStringLiteral("Yeni Numara Getirme Sonrası, Barkod YAZDIR"), "webprn1");
    webprw1 = item(QStringLiteral("Yeni Numara Getirme Sonrası, Barkod ÖNİZLE"), "webprw1");
    webnnx = item(QStringLiteral("Hiç bir işlem yapma"), "webnnx");
    ppweb->addSeparator();
    webform1 = item(QStringLiteral("Web Form'da Üretilmiş Numaralardan Getir"), "webform1");
    siradaki1 = item(QStringLiteral("Sıradaki Numarayı Getir"), "siradaki1");
    auto* after = new QActionGroup(this);
    for (QAction* a : {webprn1, webprw1, webnnx}) {
        a->setCheckable(true);
        after->addAction(a);
    }
    webprn1->setChecked(true);
    auto* source = new QActionGroup(this);
    for (QAction* a : {webform1, siradaki1}) {
        a->setCheckable(true);
        a->setEnabled(false);
        source->addAction(a);
    }
    webform1->setChecked(true);

    auto guarded = [this](void (ImportCommands::*command)()) {
        return [this, command] { runGuarded(m_ctx.messages, [&] { (this->*command)(); }); };
    };
    connect(BellektenVeriOku1, &QAction::triggered, this, guarded(&ImportCommands::BellektenVeriOku1Click));
    connect(BellektenVeriOku21, &QAction::triggered, this, guarded(&ImportCommands::BellektenVeriOku21Click));
    connect(webprn1, &QAction::triggered, this, [this] { writeGeneral("webyazdir", 1); });
    connect(webprw1, &QAction::triggered, this, [this] { writeGeneral("webyazdir", 2); });
    connect(webnnx, &QAction::triggered, this, [this] { writeGeneral("webyazdir", 3); });
    connect(webform1, &QAction::triggered, this, [this] { writeGeneral("webform1", 1); });
    connect(siradaki1, &QAction::triggered, this, [this] { writeGeneral("webform1", 0); });
}

void ImportCommands::applyGeneral(int webyazdir, int webformChoice) {
    (webyazdir == 1 ? webprn1 : webyazdir == 2 ? webprw1 : webnnx)->setChecked(true);
    (webformChoice == 1 ? webform1 : siradaki1)->setChecked(true);
}

void ImportCommands::writeGeneral(const char* key, int value) {
    runGuarded(m_ctx.messages, [&] {
        IniFile(GeneralSettings::filePath(m_ctx.programDir))
            .writeInteger(QString::fromLatin1(GeneralSettings::kSection), QString::fromLatin1(key), value);
    });
}

// --- text file -------------------------------------------------------------------

void ImportCommands::extdenVeriAl1Click() {
    if (!m_w.commitTyping()) return;
    const QString path =
        m_ctx.files.openFile(m_w.dialogParent(), {QStringLiteral("opDlg2"), QStringLiteral("Text'den Veri Al"), m_ctx.programDir,
                                    QStringLiteral("Text Dosyası (*.txt)"), QStringLiteral("txt")});
    if (path.isEmpty()) return;
    BatchFiles::appendTextFile(m_w.TTAB(), path, [] { QCoreApplication::processEvents(); });
    m_w.TTAB().first();
}

// --- clipboard -------------------------------------------------------------------

bool ImportCommands::pasteIntoBuffer(QString* text) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        m_ctx.messages.show(Messages::Kind::Plain, Messages::defaultCaption(Messages::Kind::Plain),
                            QStringLiteral("Hata oluştu"), Messages::Ok, Messages::Ok);
        return false;
    }
    *text = ClipboardRead::bufferText(clipboard->text());
    return true;
}

void ImportCommands::afterClipboardRead() {
    if (webprn1->isChecked())
        m_w.printRecords(PrintRun::ActivePrint);
    else if (webprw1->isChecked())
        m_w.printRecords(PrintRun::ActivePreview);
}

void ImportCommands::BellektenVeriOku1Click() {
    if (!m_w.commitTyping()) return;
    QString text;
    if (!pasteIntoBuffer(&text)) return;
    const std::optional<QString> number = ClipboardRead::asIs(text);
    if (!number) return;
    RecordTable& t = m_w.TTAB();
    t.append();
    t.setField(Field::NM, *number);
    t.post();
    t.last();
    afterClipboardRead();
}

void ImportCommands::BellektenVeriOku21Click() {
    if (!m_w.commitTyping()) return;
    QString text;
    if (!pasteIntoBuffer(&text)) return;
    const auto parsed = ClipboardRead::parse(text, m_w.layoutSettings().dnoToDn);
    if (!parsed) return;
    m_w.TTAB().appendWithValues({parsed->number, parsed->description, parsed->reference});
    afterClipboardRead();
}
