#include "Tvanto_bar.h"

#include "common/AppError.h"
#include "common/Messages.h"
#include "common/GeneralSettings.h"
#include "common/TextRules.h"
#include "common/ui/Workspace.h"
#include "docmodule/NumberService.h"
#include "printing/PrintRun.h"
#include "records/RecordTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

Tvanto_bar::Tvanto_bar(UiContext& ctx, Workspace& workspace, QWidget* parent)
    : ModalForm(parent), timeoutMs(NumberService::kDefaultTimeoutMs), m_ctx(ctx), m_workspace(workspace) {
    setObjectName(QStringLiteral("vanto_bar"));
    setWindowTitle(QStringLiteral("VANTO Barkod Basım Modülü"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Label1 = new QLabel(QStringLiteral("Aktif Numara : "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    QFont big = Edit1->font();
    big.setBold(true);
    big.setPointSize(16);
    Edit1->setFont(big);
    CheckBox1 = new QCheckBox(QStringLiteral("Yeni Numara Getirme Sonrası, Barkod YAZDIR"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    RzBitBtn1 = button(QStringLiteral("Yeni Bir Barkod Numarası Getir"), "RzBitBtn1");
    RzBitBtn2 = button(QStringLiteral("Seri Numara Getir (Çoklu)"), "RzBitBtn2");
    RzBitBtn7 = button(QStringLiteral("Önizle"), "RzBitBtn7");
    RzBitBtn7->setProperty("tag", 1);
    RzBitBtn8 = button(QStringLiteral("Yazdır"), "RzBitBtn8");
    RzBitBtn8->setProperty("tag", 2);
    RzBitBtn6 = button(QString(), "RzBitBtn6");
    RzBitBtn5 = button(QString(), "RzBitBtn5");
    RzBitBtn4 = button(QString(), "RzBitBtn4");
    RzBitBtn3 = button(QString(), "RzBitBtn3");
    const QStyle::StandardPixmap icons[4] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                             QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
    QPushButton* moves[4] = {RzBitBtn6, RzBitBtn5, RzBitBtn4, RzBitBtn3};
    lblDurum = new QLabel(this);
    lblDurum->setObjectName(QStringLiteral("lblDurum"));

    auto* number = new QHBoxLayout;
    number->addWidget(Label1);
    number->addWidget(Edit1, 1);
    auto* navigation = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        moves[i]->setIcon(style()->standardIcon(icons[i]));
        navigation->addWidget(moves[i]);
        connect(moves[i], &QPushButton::clicked, this,
                [this, i] { runGuarded(m_ctx.messages, [&] { navigate(i); }); });
    }
    navigation->addStretch();
    navigation->addWidget(RzBitBtn7);
    navigation->addWidget(RzBitBtn8);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(number);
    layout->addWidget(CheckBox1);
    layout->addWidget(RzBitBtn1);
    layout->addWidget(RzBitBtn2);
    layout->addLayout(navigation);
    layout->addWidget(lblDurum);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RzBitBtn1, &QPushButton::clicked, this,
            [this] { runGuarded(m_ctx.messages, [this] { RzBitBtn1Click(); }); });
    connect(RzBitBtn2, &QPushButton::clicked, this,
            [this] { runGuarded(m_ctx.messages, [this] { RzBitBtn2Click(); }); });
    // Preview or print the active record, as the main window's buttons do.
    // Enter belongs to the search and scan boxes, not to a button of the window.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    connect(RzBitBtn7, &QPushButton::clicked, this,
            [this] { m_workspace.printRecords(PrintRun::ActivePreview); });
    connect(RzBitBtn8, &QPushButton::clicked, this,
            [this] { m_workspace.printRecords(PrintRun::ActivePrint); });
}

void Tvanto_bar::formShow() {
    // The address comes from "genel"/_httpx, read at start.
    if (web_pg.isEmpty()) web_pg = m_workspace.generalSettings()._httpx;
    lblDurum->clear();
}

void Tvanto_bar::formClose(int) {
    // Nothing may be appended once the window is gone.
    cancelRequest();
}

void Tvanto_bar::keyPressEvent(QKeyEvent* e) {
    // Escape while a request waits stops the wait, not the window.
    if (m_pending && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        cancelRequest();
        e->accept();
        return;
    }
    ModalForm::keyPressEvent(e);
}

void Tvanto_bar::cancelRequest() {
    if (m_pending) m_pending->cancel();
}

void Tvanto_bar::plain(const QString& text) {
    m_ctx.messages.show(Messages::Kind::Plain, Messages::defaultCaption(Messages::Kind::Plain), text,
                        Messages::Ok, Messages::Ok);
}

std::optional<QString> Tvanto_bar::request(const QString& count) {
    NumberService service(web_pg);
    service.setTimeout(timeoutMs);
    std::optional<QString> body;
    QString failure;
    {
        // The wait handles events: only Escape and the close box stay live, so
        // no second request starts and nothing else touches the records meanwhile.
        const QList<QWidget*> controls{CheckBox1, RzBitBtn1, RzBitBtn2, RzBitBtn7, RzBitBtn8,
                                       RzBitBtn6, RzBitBtn5, RzBitBtn4, RzBitBtn3};
        for (QWidget* c : controls)
            c->setEnabled(false);
        m_pending = &service;
        lblDurum->setText(QStringLiteral("Numara sunucusunun cevabı bekleniyor... (Esc: vazgeç)"));
        QApplication::setOverrideCursor(Qt::BusyCursor);
        const auto done = qScopeGuard([&] {
            QApplication::restoreOverrideCursor();
            m_pending = nullptr;
            for (QWidget* c : controls)
                c->setEnabled(true);
            lblDurum->setText(service.cancelled() ? QStringLiteral("Numara isteği iptal edildi.")
                                                  : QString());
        });
        try {
            body = service.get(count);
        } catch (const AppError& e) {
            failure = e.message();
        }
    }
    if (!failure.isEmpty()) plain(failure);
    return body;
}

void Tvanto_bar::RzBitBtn1Click() {
    Edit1->clear();
    const std::optional<QString> body = request(QStringLiteral("1"));
    if (!body) return;
    const QStringList lines = NumberService::normalise(*body);
    if (lines.isEmpty() || lines.first().isEmpty() || lines.size() > 1) {
        plain(QStringLiteral("Geçersiz değer döndü: ") + NumberService::joined(lines));
        return;
    }
    Edit1->setText(lines.first());
    if (NumberService::parseInteger(lines.first()).value_or(-1) == -1) {
        Edit1->clear();
        plain(QStringLiteral("Beklenmeyen değer döndü: ") + NumberService::joined(lines));
        return;
    }
    m_workspace.TTAB().appendWithValues({Edit1->text()});
    if (CheckBox1->isChecked()) m_workspace.printRecords(PrintRun::ActivePrint);
}

void Tvanto_bar::RzBitBtn2Click() {
    QInputDialog ask(this);
    ask.setWindowTitle(QStringLiteral("Seri Barkod Üretimi"));
    ask.setLabelText(QStringLiteral("Kaç adet numara üretmek istiyorsunu?"));
    ask.setTextValue(QString());
    if (m_ctx.modal.run(ask) != QDialog::Accepted) return;
    const QString count = ask.textValue();
    if (TextRules::parseInteger(count).value_or(0) <= 0) {
        plain(QStringLiteral("Geçerli bir değer giriniz !"));
        return;
    }
    Edit1->clear();
    const std::optional<QString> body = request(count);
    if (!body) return;
    const QStringList lines = NumberService::normalise(*body);
    if (lines.isEmpty() || (lines.size() == 1 && lines.first().isEmpty())) {
        plain(QStringLiteral("Geçersiz değer döndü: ") + NumberService::joined(lines));
        return;
    }
    NumberService::appendSeries(m_workspace.TTAB(), lines);
}

void Tvanto_bar::navigate(int move) {
    RecordTable& t = m_workspace.TTAB();
    switch (move) {
    case 0:
        t.first();
        break;
    case 1:
        t.prior();
        break;
    case 2:
        t.next();
        break;
    default:
        t.last();
        break;
    }
    Edit1->setText(t.currentRow() >= 0 ? t.current().NM : QString());
}
