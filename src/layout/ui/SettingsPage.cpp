#include "SettingsPage.h"

#include "SettingsWidgets.h"
#include "common/TextRules.h"
#include "common/ui/NumberEdit.h"
#include "printing/Barcode.h"
#include "printing/LabelGeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

NumberEdit* decimalBox(QWidget* parent, const char* name) {
    return named(new NumberEdit(NumberEdit::Kind::Decimal, parent), name);
}
NumberEdit* wholeBox(QWidget* parent, const char* name) {
    return named(new NumberEdit(NumberEdit::Kind::Whole, parent), name);
}

QLabel* caption(const QString& text, QWidget* buddy, const QString& hint = {}) {
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    if (!hint.isEmpty()) l->setToolTip(hint);
    return l;
}

// The four small pictures beside the orientation and traversal groups.
QPixmap pagePicture(bool landscape) {
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF page = landscape ? QRectF(3, 9, 30, 20) : QRectF(8, 3, 20, 30);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(page);
    p.setPen(QPen(Qt::darkGray, 1));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = page.top() + i * page.height() / 5;
        p.drawLine(QPointF(page.left() + 3, y), QPointF(page.right() - 3, y));
    }
    return pm;
}

QPixmap traversalPicture(bool acrossFirst) {
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(3 + c * 11, 3 + r * 11, 8, 8));
    p.setPen(QPen(Qt::red, 2));
    const QPointF a(7, 7), b = acrossFirst ? QPointF(29, 7) : QPointF(7, 29);
    p.drawLine(a, b);
    const QPointF d = acrossFirst ? QPointF(-4, 3) : QPointF(3, -4);
    const QPointF e = acrossFirst ? QPointF(-4, -3) : QPointF(-3, -4);
    p.drawLine(b, b + d);
    p.drawLine(b, b + e);
    return pm;
}

QLabel* picture(QWidget* parent, const char* name, const QPixmap& pm) {
    auto* l = named(new QLabel(parent), name);
    l->setPixmap(pm);
    l->setFixedSize(pm.size());
    return l;
}

} // namespace

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet2"));

    // Left column: report type, page, switches.
    rapor_turu = named(new DropDownList(this), "rapor_turu");
    rapor_turu->addItems(LayoutSettings::reportTypeNames());
    rapor_turu->setMaxVisibleItems(15);
    rapor_turu->setCurrentIndex(0);
    rapor_turu->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* page = named(new QGroupBox(QStringLiteral("Sayfa Ayarları [ mm ]"), this), "grpSayfaAyarlari");
    MarginTopx = wholeBox(page, "MarginTopx");
    MarginBottomx = wholeBox(page, "MarginBottomx");
    MarginLeftx = wholeBox(page, "MarginLeftx");
    MarginRightx = wholeBox(page, "MarginRightx");
    auto* margins = new QGridLayout(page);
    margins->setContentsMargins(6, 4, 6, 4);
    margins->addWidget(caption(QStringLiteral("Üst Boşluk"), MarginTopx), 0, 0);
    margins->addWidget(MarginTopx, 0, 1);
    margins->addWidget(caption(QStringLiteral("Alt Boşluk"), MarginBottomx), 0, 2);
    margins->addWidget(MarginBottomx, 0, 3);
    margins->addWidget(caption(QStringLiteral("Sol Boşluk"), MarginLeftx), 1, 0);
    margins->addWidget(MarginLeftx, 1, 1);
    margins->addWidget(caption(QStringLiteral("Sağ Boşluk"), MarginRightx), 1, 2);
    margins->addWidget(MarginRightx, 1, 3);

    orientationx = named(new RadioGroup(QStringLiteral("Sayfa Yönü"),
                                        {QStringLiteral("Dikey"), QStringLiteral("Yatay")}, this),
                         "orientationx");
    orientationx->setItemIndex(0);
    rColumnTraversal =
        named(new RadioGroup(QStringLiteral("Geçiş"),
                             {QStringLiteral("Yukarıdan Aşağıya"), QStringLiteral("Soldan Sağa")}, this),
              "rColumnTraversal");
    rColumnTraversal->setItemIndex(0);
    imgDikey = picture(this, "imgDikey", pagePicture(false));
    imgYatay = picture(this, "imgYatay", pagePicture(true));
    imgYukaridanAsagiya = picture(this, "imgYukaridanAsagiya", traversalPicture(false));
    imgSoldanSaga = picture(this, "imgSoldanSaga", traversalPicture(true));
    auto* pictures = new QGridLayout;
    pictures->addWidget(orientationx, 0, 0);
    pictures->addWidget(imgDikey, 0, 1);
    pictures->addWidget(imgYatay, 0, 1);
    pictures->addWidget(rColumnTraversal, 1, 0);
    pictures->addWidget(imgYukaridanAsagiya, 1, 1);
    pictures->addWidget(imgSoldanSaga, 1, 1);

    PrintHumanReadablex =
        named(new QCheckBox(QStringLiteral("Barkod Numarasını Göster"), this), "PrintHumanReadablex");
    PrintHumanReadablex->setChecked(true);
    chkototar = named(new QCheckBox(QStringLiteral("Tanım1 Tarih Saat Yaz"), this), "chkototar");
    chkototar2 = named(new QCheckBox(QStringLiteral("Tanım2 Tarih Saat Yaz"), this), "chkototar2");
    dt_format = named(new QComboBox(this), "dt_format");
    dt_format->setEditable(true);
    dt_format->addItems({QStringLiteral("dd.mm.yyyy hh:mm"), QStringLiteral("dd.mm.yyyy")});
    dt_format->setCurrentIndex(-1);
    dt_format->setEditText(QString());
    chkYerliAktif = named(new QCheckBox(QStringLiteral("Yerli Ürün Kontrol Aktif"), this), "chkYerliAktif");
    ek_goster = named(new QCheckBox(QStringLiteral("Ek Metin Göster"), this), "ek_goster");
    veriSatirX = named(new QSpinBox(this), "veriSatirX");
    veriSatirX->setRange(1, 7);
    veriSatirX->setValue(1);
    chkHucreSecimli = named(new QCheckBox(QStringLiteral("Hücre Seçimli"), this), "chkHucreSecimli");
    chkdno = named(new QCheckBox(QStringLiteral("DNO >> DN"), this), "chkdno");
    c_auto_file =
        named(new QCheckBox(QStringLiteral("Her gün için otomatik dosya oluştur"), this), "c_auto_file");

    auto* switches = new QFormLayout;
    switches->setVerticalSpacing(2);
    switches->addRow(PrintHumanReadablex);
    switches->addRow(chkototar);
    switches->addRow(chkototar2);
    switches->addRow(caption(QStringLiteral("Tarih Saat Formatı"), dt_format), dt_format);
    switches->addRow(chkYerliAktif);
    switches->addRow(ek_goster);
    auto* rows = new QHBoxLayout;
    rows->addWidget(veriSatirX);
    rows->addWidget(chkHucreSecimli);
    switches->addRow(caption(QStringLiteral("Veri Giriş Satırı"), veriSatirX), rows);
    switches->addRow(chkdno);
    switches->addRow(c_auto_file);

    auto* left = new QVBoxLayout;
    auto* report = new QHBoxLayout;
    report->addWidget(caption(QStringLiteral("Rapor Türü : "), rapor_turu));
    report->addWidget(rapor_turu, 1);
    left->addLayout(report);
    left->addWidget(page);
    left->addLayout(pictures);
    left->addLayout(switches);
    left->addStretch();

    // Right: the three sub-pages.
    PageControl2 = named(new QTabWidget(this), "PageControl2");
    PageControl2->addTab(buildObjectPage(), QStringLiteral("Nesne Ayarları"));
    PageControl2->addTab(buildExtraTextPage(), QStringLiteral("Ek Metin Ayararı"));
    PageControl2->addTab(buildLogoPage(), QStringLiteral("Logo Ayarları"));

    // Foot buttons.
    RzBitBtn17 = named(new QPushButton(QStringLiteral("Ayarları Kaydet"), this), "RzBitBtn17");
    RzBitBtn3 = named(new QPushButton(QStringLiteral("Farklı Kaydet"), this), "RzBitBtn3");
    RzBitBtn12 = named(new QPushButton(QStringLiteral("Ayar Yükle"), this), "RzBitBtn12");
    RzBitBtn18 = named(new QPushButton(QStringLiteral("Değişiklikleri İptalet"), this), "RzBitBtn18");
    btnSqlAyarlari = named(new QPushButton(QStringLiteral("SQL Bağlantı Ayarları"), this), "btnSqlAyarlari");
    btnAyarlarNasil =
        named(new QPushButton(QStringLiteral("Ayarlar Nasıl Yapılır??"), this), "btnAyarlarNasil");
    auto* foot = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn17, RzBitBtn3, RzBitBtn12, RzBitBtn18})
        foot->addWidget(b);
    foot->addStretch();
    foot->addWidget(btnSqlAyarlari);
    foot->addWidget(btnAyarlarNasil);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(PageControl2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(columns, 1);
    layout->addLayout(foot);

    // Every control writes the settings object when it changes.
    for (QObject* o : findChildren<QObject*>())
        watch(o);
    connect(veriSatirX, &QSpinBox::valueChanged, this, &SettingsPage::rowLinesChanged);
    connect(chkHucreSecimli, &QCheckBox::clicked, this,
            [this] { Q_EMIT cellSelectionApplied(chkHucreSecimli->isChecked()); });
    connect(chkYerliAktif, &QCheckBox::clicked, this,
            [this] { Q_EMIT cellSelectionApplied(chkHucreSecimli->isChecked()); });
    connect(orientationx, &RadioGroup::itemClicked, this, &SettingsPage::refreshPictures);
    connect(rColumnTraversal, &RadioGroup::itemClicked, this, &SettingsPage::refreshPictures);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        logo_h->setValue(52);
        logo_w->setValue(93);
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        ym_logo_h->setValue(21);
        ym_logo_w->setValue(50);
    });
    refreshPictures();
    m_settings = collect();
}

QWidget* SettingsPage::buildObjectPage() {
    auto* w = named(new QWidget, "TabSheet3");
    etiket_yukseklik = decimalBox(w, "etiket_yukseklik");
    etiket_yukseklik->setToolTip(QStringLiteral(
        "Bir etiketin yüksekliği. \r* Barkod yazıcıları için sayfa yüksekliği olarak düşünülebilir"));
    ColumnWidthx = decimalBox(w, "ColumnWidthx");
    ColumnWidthx->setToolTip(QStringLiteral(
        "Bir etiketin genişliği. \r* Barkod yazıcıları için sayfa genişliği olarak düşünülebilir"));
    RzSpinEdit3 = decimalBox(w, "RzSpinEdit3");
    RzSpinEdit3->setToolTip(QStringLiteral("eski: Etiket Üst Boşluk"));
    RzSpinEdit4 = decimalBox(w, "RzSpinEdit4");
    RzSpinEdit1 = decimalBox(w, "RzSpinEdit1");
    RzSpinEdit2 = decimalBox(w, "RzSpinEdit2");
    ComboBox1 = named(new QComboBox(w), "ComboBox1");
    ComboBox1->addItems(LayoutSettings::barWidthNames());
    ComboBox1->setCurrentIndex(0);
    pgtp = named(new QComboBox(w), "pgtp");
    pgtp->addItems(LayoutSettings::paperNames());
    pgtp->setCurrentIndex(-1);
    pgtp->setToolTip(QStringLiteral("Barkod yazıcılar'da \"Custom\" Seçilebilir."));
    ColorBox1 = named(new ColorBox(w), "ColorBox1");
    ColorBox1->setToolTip(QStringLiteral("Barkod rengi"));
    ColorBox2 = named(new ColorBox(w), "ColorBox2");
    ColorBox2->setToolTip(QStringLiteral("Açıklama rengi"));
    nesne_yonu = named(new QComboBox(w), "nesne_yonu");
    nesne_yonu->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("270")});
    nesne_yonu->setCurrentIndex(0);

    auto* first = new QFormLayout;
    first->setVerticalSpacing(2);
    first->addRow(
        caption(QStringLiteral("Etiket Yüksekliği *"), etiket_yukseklik, etiket_yukseklik->toolTip()),
        etiket_yukseklik);
    first->addRow(caption(QStringLiteral("Etiket Genişliği *"), ColumnWidthx, ColumnWidthx->toolTip()),
                  ColumnWidthx);
    first->addRow(caption(QStringLiteral("Barkod Üst Boşluk"), RzSpinEdit3, RzSpinEdit3->toolTip()),
                  RzSpinEdit3);
    first->addRow(caption(QStringLiteral("Barkod Sol Boşluk"), RzSpinEdit4), RzSpinEdit4);
    first->addRow(caption(QStringLiteral("Barkod Yüksekliği"), RzSpinEdit1), RzSpinEdit1);
    first->addRow(caption(QStringLiteral("Barkod Genişliği"), RzSpinEdit2), RzSpinEdit2);
    first->addRow(caption(QStringLiteral("Bar genişliği"), ComboBox1), ComboBox1);
    first->addRow(caption(QStringLiteral("Sayfa Türü"), pgtp, pgtp->toolTip()), pgtp);
    auto* colours = new QHBoxLayout;
    colours->addWidget(ColorBox1);
    colours->addWidget(ColorBox2);
    colours->addStretch();
    first->addRow(caption(QStringLiteral("Bar., Açıklama Rng"), ColorBox1), colours);
    first->addRow(caption(QStringLiteral("Nesne Yönü"), nesne_yonu), nesne_yonu);

    const char* const showNames[4] = {"aciklamax", "aciklamax2", "aciklamax3", "aciklamax4"};
    const char* const fontNames[4] = {"RzSpinEdit5", "RzSpinEdit5_2", "tn3_RzSpinEdit5", "tn4_RzSpinEdit5_2"};
    const char* const topNames[4] = {"SpinEdit1", "SpinEdit1_2", "tn3_SpinEdit1", "tn4_SpinEdit1_2"};
    const char* const leftNames[4] = {"SpinEdit1q", "SpinEdit1q_2", "tn3_SpinEdit1q", "tn4_SpinEdit1q_2"};
    const char* const heightNames[4] = {"SpinEdit1x", "SpinEdit1x_2", "tn3_SpinEdit1x", "tn4_SpinEdit1x_2"};
    const char* const widthNames[4] = {"SpinEdit1y", "SpinEdit1y_2", "tn3_SpinEdit1y", "tn4_SpinEdit1y_2"};
    const QString fontHint =
        QStringLiteral("Yazı Fontu 8 olduğunda yükseklik tek satır için 4 yeterlidir, iki satır "
                       "için 7 yeterlidir");
    const QString heightHint = QStringLiteral("Çift satır için en az   6,50   giriniz");
    const QString captionHint = QStringLiteral("Açıklama (Tanım) Üst Boşluk");
    auto* descriptions = new QGridLayout;
    descriptions->setSpacing(4);
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        auto* box = new QGroupBox(QStringLiteral("Tanım ") + n, w);
        DescriptionControls& c = tn[size_t(i)];
        c.show = named(new QCheckBox(QStringLiteral("Tanım %1 Göster").arg(n), box), showNames[i]);
        c.fontSize = wholeBox(box, fontNames[i]); // whole points, as printed
        c.top = decimalBox(box, topNames[i]);
        c.left = decimalBox(box, leftNames[i]);
        c.height = decimalBox(box, heightNames[i]);
        c.height->setToolTip(heightHint);
        c.width = decimalBox(box, widthNames[i]);
        for (NumberEdit* e : {c.top, c.left, c.height, c.width})
            e->setValue(4);
        auto* form = new QFormLayout(box);
        form->setContentsMargins(4, 2, 4, 2);
        form->setVerticalSpacing(1);
        form->addRow(c.show);
        form->addRow(caption(QStringLiteral("Yazı Boyutu *"), c.fontSize, fontHint), c.fontSize);
        form->addRow(caption(QStringLiteral("Tanım %1 Üst Boşluk").arg(n), c.top, captionHint), c.top);
        form->addRow(caption(QStringLiteral("Tanım %1 Sol Boşluk").arg(n), c.left, captionHint), c.left);
        form->addRow(caption(QStringLiteral("Tanım %1 Yükseklik").arg(n), c.height, captionHint), c.height);
        form->addRow(caption(QStringLiteral("Tanım %1 Genişlik").arg(n), c.width, captionHint), c.width);
        if (i == 2) {
            tn3_uczl = named(new QCheckBox(QStringLiteral("Üzeri Çizili"), box), "tn3_uczl");
            tn3_uczl->setToolTip(QStringLiteral("Üzeri Çizili"));
            form->addRow(tn3_uczl);
        }
        descriptions->addWidget(box, i / 2, i % 2);
    }
    lblSessizBolge = named(new QLabel(w), "lblSessizBolge");
    lblSessizBolge->setWordWrap(true);
    lblSessizBolge->setStyleSheet(QStringLiteral("color: #a0400a;"));
    lblSessizBolge->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblSessizBolge->hide();
    auto* firstColumn = new QVBoxLayout;
    firstColumn->addLayout(first);
    firstColumn->addWidget(lblSessizBolge);
    firstColumn->addStretch();
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(firstColumn);
    layout->addLayout(descriptions, 1);
    return w;
}

QWidget* SettingsPage::buildExtraTextPage() {
    auto* w = named(new QWidget, "TabSheet4");
    ek_metin = named(new QPlainTextEdit(w), "ek_metin");
    ek_metin->setPlainText(QStringLiteral("ek_metin"));
    ek_sol = decimalBox(w, "ek_sol");
    ek_ust = decimalBox(w, "ek_ust");
    ek_yukseklik = decimalBox(w, "ek_yukseklik");
    ek_genislik = decimalBox(w, "ek_genislik");
    ek_yazi_boyut = wholeBox(w, "ek_yazi_boyut");
    ek_hiza = named(new QComboBox(w), "ek_hiza");
    ek_hiza->addItems({QStringLiteral("Sol"), QStringLiteral("Sağ"), QStringLiteral("Orta")});
    ek_hiza->setCurrentIndex(0);
    ek_yazi_tip = named(new QComboBox(w), "ek_yazi_tip");
    ek_yazi_tip->setEditable(true);
    ek_yazi_tip->addItems(QFontDatabase::families());
    ek_yazi_tip->setCurrentIndex(-1);
    ek_yazi_tip->setEditText(QString());
    ek_yazi_bold = named(new QCheckBox(QStringLiteral("Kalın"), w), "ek_yazi_bold");
    auto* form = new QFormLayout;
    form->addRow(caption(QStringLiteral("Sol Boşluk"), ek_sol), ek_sol);
    form->addRow(caption(QStringLiteral("Üst Boşluk"), ek_ust), ek_ust);
    form->addRow(caption(QStringLiteral("Yükseklik"), ek_yukseklik), ek_yukseklik);
    form->addRow(caption(QStringLiteral("Genişlik"), ek_genislik), ek_genislik);
    form->addRow(caption(QStringLiteral("Yazı Boyutu"), ek_yazi_boyut), ek_yazi_boyut);
    form->addRow(caption(QStringLiteral("Hızala"), ek_hiza), ek_hiza);
    form->addRow(caption(QStringLiteral("Yazı Tipi"), ek_yazi_tip), ek_yazi_tip);
    form->addRow(ek_yazi_bold);
    auto* layout = new QHBoxLayout(w);
    layout->addWidget(ek_metin, 1);
    layout->addLayout(form);
    return w;
}

QWidget* SettingsPage::buildLogoPage() {
    auto* w = named(new QWidget, "TabSheet5");
    auto column = [w](const QString& title, const QString& file, const char* fileName, const char* names[4],
                      NumberEdit** edits[4], const char* buttonName, QPushButton** button,
                      QLineEdit** fileBox) {
        auto* box = new QGroupBox(title, w);
        *fileBox = named(new QLineEdit(file, box), fileName);
        (*fileBox)->setEnabled(false);
        const QString captions[4] = {QStringLiteral("Sol Boşluk"), QStringLiteral("Üst Boşluk"),
                                     QStringLiteral("Yükseklik"), QStringLiteral("Genişlik")};
        auto* form = new QFormLayout(box);
        form->addRow(*fileBox);
        for (int i = 0; i < 4; ++i) {
            *edits[i] = wholeBox(box, names[i]);
            form->addRow(caption(captions[i], *edits[i]), *edits[i]);
        }
        *button = named(new QPushButton(QStringLiteral("Varsayılan Ebatlar"), box), buttonName);
        form->addRow(*button);
        return box;
    };
    const char* logoNames[4] = {"logo_left", "logo_top", "logo_h", "logo_w"};
    NumberEdit** logoEdits[4] = {&logo_left, &logo_top, &logo_h, &logo_w};
    const char* ymNames[4] = {"ym_logo_left", "ym_logo_top", "ym_logo_h", "ym_logo_w"};
    NumberEdit** ymEdits[4] = {&ym_logo_left, &ym_logo_top, &ym_logo_h, &ym_logo_w};
    auto* columns = new QHBoxLayout;
    columns->addWidget(column(QStringLiteral("Logo"), QStringLiteral(".\\Logo.bmp"), "logo_bmp", logoNames,
                              logoEdits, "SpeedButton2", &SpeedButton2, &logo_bmp));
    columns->addWidget(column(QStringLiteral("Yerli Ürün Logosu"), QStringLiteral(".\\YMLogo.bmp"),
                              "ym_logo_bmp", ymNames, ymEdits, "SpeedButton1", &SpeedButton1, &ym_logo_bmp));
    columns->addStretch();
    auto* note1 =
        named(new QLabel(QStringLiteral("Görünmesini istemediğiniz logo için, yükseklik veya genişliği \"0\" "
                                        "yapınız."),
                         w),
              "lblLogoNot1");
    auto* note2 =
        named(new QLabel(QStringLiteral("Yerli ürünler için Menşei Kısmına  TR veya 052 girilebilir.   * "
                                        "(yıldız) girilirse otomatik TR dönüşümü yapılacaktır."),
                         w),
              "lblLogoNot2");
    note1->setWordWrap(true);
    note2->setWordWrap(true);
    auto* layout = new QVBoxLayout(w);
    layout->addLayout(columns);
    layout->addWidget(note1);
    layout->addWidget(note2);
    layout->addStretch();
    return w;
}

void SettingsPage::watch(QObject* o) {
    auto changed = [this] { controlsChanged(); };
    if (auto* e = qobject_cast<NumberEdit*>(o))
        connect(e, &NumberEdit::valueChanged, this, changed);
    else if (auto* c = qobject_cast<QCheckBox*>(o))
        connect(c, &QCheckBox::toggled, this, changed);
    else if (auto* cb = qobject_cast<QComboBox*>(o)) {
        connect(cb, &QComboBox::currentIndexChanged, this, changed);
        connect(cb, &QComboBox::editTextChanged, this, changed);
    } else if (auto* s = qobject_cast<QSpinBox*>(o))
        connect(s, &QSpinBox::valueChanged, this, changed);
    else if (auto* r = qobject_cast<RadioGroup*>(o))
        connect(r, &RadioGroup::itemClicked, this, changed);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(o))
        connect(t, &QPlainTextEdit::textChanged, this, changed);
    else if (auto* col = qobject_cast<ColorBox*>(o))
        connect(col, &ColorBox::colorChanged, this, changed);
}

void SettingsPage::controlsChanged() {
    if (m_filling) return;
    m_settings = collect();
    refreshQuietZoneHint();
}

void SettingsPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    refreshQuietZoneHint();
}

void SettingsPage::refreshQuietZoneHint() {
    if (!m_barcodeType) {
        m_barcodeType = window()->findChild<QComboBox*>(QStringLiteral("typex"));
        if (m_barcodeType)
            connect(m_barcodeType, &QComboBox::currentIndexChanged, this,
                    &SettingsPage::refreshQuietZoneHint);
    }
    const int type = m_barcodeType ? m_barcodeType->currentIndex() : -1;
    QStringList lines;
    if (type >= 0 && type < Barcode::kTypeCount) {
        // Before the symbol the space is known; after it only where every
        // symbol of the type is as wide (EAN, UPC): the print run measures
        // the others on their numbers.
        const LabelGeometry g = LabelGeometry::compute(m_settings);
        if (g.report != LabelGeometry::Report::None)
            lines = g.quietZoneShortfalls(type, Barcode::fixedWidthModules(type));
    }
    lblSessizBolge->setText(lines.join(u'\n'));
    lblSessizBolge->setToolTip(lines.isEmpty()
                                   ? QString()
                                   : QStringLiteral("Okuyucular barkodun önünde ve arkasında boş bir alan "
                                                    "ister; dar kalırsa barkod zor okunabilir."));
    lblSessizBolge->setVisible(!lines.isEmpty());
}

bool SettingsPage::quietZoneNoteIsNew(const QString& note) {
    if (m_quietZoneNotes.contains(note)) return false;
    m_quietZoneNotes.insert(note);
    return true;
}

LayoutSettings SettingsPage::collect() const {
    LayoutSettings s;
    s.reportType = rapor_turu->currentIndex();
    s.dailyDataFile = c_auto_file->isChecked();
    s.marginTop = MarginTopx->intValue();
    s.marginBottom = MarginBottomx->intValue();
    s.marginLeft = MarginLeftx->intValue();
    s.marginRight = MarginRightx->intValue();
    s.orientation = orientationx->itemIndex();
    s.columnTraversal = rColumnTraversal->itemIndex();
    s.humanReadable = PrintHumanReadablex->isChecked();
    s.stampTN = chkototar->isChecked();
    s.stampTN2 = chkototar2->isChecked();
    s.dateTimePattern = dt_format->currentText();
    s.domesticByOrigin = chkYerliAktif->isChecked();
    s.extraShown = ek_goster->isChecked();
    s.gridRowLines = veriSatirX->value();
    s.gridCellSelection = chkHucreSecimli->isChecked();
    s.dnoToDn = chkdno->isChecked();
    s.labelHeight = etiket_yukseklik->value();
    s.labelWidth = ColumnWidthx->value();
    s.barcodeTop = RzSpinEdit3->value();
    s.barcodeLeft = RzSpinEdit4->value();
    s.barcodeHeight = RzSpinEdit1->value();
    s.barcodeWidth = RzSpinEdit2->value();
    s.barWidthChoice = ComboBox1->currentIndex();
    s.paper = pgtp->currentIndex();
    s.barColor = ColorBox1->color();
    s.textColor = ColorBox2->color();
    s.rotation = nesne_yonu->currentIndex();
    for (size_t i = 0; i < 4; ++i) {
        const DescriptionControls& c = tn[i];
        s.descriptions[i] = {c.show->isChecked(), c.fontSize->value(), c.top->value(),
                   c.left->value(),     c.height->value(),   c.width->value()};
    }
    s.line3StruckThrough = tn3_uczl->isChecked();
    QString text = ek_metin->toPlainText();
    text.replace(u'\n', QLatin1String("\r\n"));
    s.extraText = text;
    s.extraLeft = ek_sol->value();
    s.extraTop = ek_ust->value();
    s.extraHeight = ek_yukseklik->value();
    s.extraWidth = ek_genislik->value();
    s.extraFontSize = ek_yazi_boyut->value();
    s.extraAlignment = ek_hiza->currentIndex();
    s.extraFontName = ek_yazi_tip->currentText();
    s.extraBold = ek_yazi_bold->isChecked();
    s.logoLeft = logo_left->intValue();
    s.logoTop = logo_top->intValue();
    s.logoHeight = logo_h->intValue();
    s.logoWidth = logo_w->intValue();
    s.domesticLogoLeft = ym_logo_left->intValue();
    s.domesticLogoTop = ym_logo_top->intValue();
    s.domesticLogoHeight = ym_logo_h->intValue();
    s.domesticLogoWidth = ym_logo_w->intValue();
    return s;
}

void SettingsPage::setSettings(const LayoutSettings& s) {
    m_filling = true;
    auto setIndex = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); };
    setIndex(rapor_turu, s.reportType);
    c_auto_file->setChecked(s.dailyDataFile);
    MarginTopx->setValue(s.marginTop);
    MarginBottomx->setValue(s.marginBottom);
    MarginLeftx->setValue(s.marginLeft);
    MarginRightx->setValue(s.marginRight);
    orientationx->setItemIndex(s.orientation);
    rColumnTraversal->setItemIndex(s.columnTraversal);
    PrintHumanReadablex->setChecked(s.humanReadable);
    chkototar->setChecked(s.stampTN);
    chkototar2->setChecked(s.stampTN2);
    dt_format->setEditText(s.dateTimePattern);
    chkYerliAktif->setChecked(s.domesticByOrigin);
    ek_goster->setChecked(s.extraShown);
    chkHucreSecimli->setChecked(s.gridCellSelection);
    chkdno->setChecked(s.dnoToDn);
    etiket_yukseklik->setValue(s.labelHeight);
    ColumnWidthx->setValue(s.labelWidth);
    RzSpinEdit3->setValue(s.barcodeTop);
    RzSpinEdit4->setValue(s.barcodeLeft);
    RzSpinEdit1->setValue(s.barcodeHeight);
    RzSpinEdit2->setValue(s.barcodeWidth);
    setIndex(ComboBox1, s.barWidthChoice);
    setIndex(pgtp, s.paper);
    ColorBox1->setColor(s.barColor);
    ColorBox2->setColor(s.textColor);
    setIndex(nesne_yonu, s.rotation);
    for (size_t i = 0; i < 4; ++i) {
        const DescriptionControls& c = tn[i];
        c.show->setChecked(s.descriptions[i].show);
        c.fontSize->setValue(s.descriptions[i].fontSize);
        c.top->setValue(s.descriptions[i].top);
        c.left->setValue(s.descriptions[i].left);
        c.height->setValue(s.descriptions[i].height);
        c.width->setValue(s.descriptions[i].width);
    }
    tn3_uczl->setChecked(s.line3StruckThrough);
    QString text = s.extraText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ek_metin->setPlainText(text);
    ek_sol->setValue(s.extraLeft);
    ek_ust->setValue(s.extraTop);
    ek_yukseklik->setValue(s.extraHeight);
    ek_genislik->setValue(s.extraWidth);
    ek_yazi_boyut->setValue(s.extraFontSize);
    setIndex(ek_hiza, s.extraAlignment);
    ek_yazi_tip->setEditText(s.extraFontName);
    ek_yazi_bold->setChecked(s.extraBold);
    logo_left->setValue(s.logoLeft);
    logo_top->setValue(s.logoTop);
    logo_h->setValue(s.logoHeight);
    logo_w->setValue(s.logoWidth);
    ym_logo_left->setValue(s.domesticLogoLeft);
    ym_logo_top->setValue(s.domesticLogoTop);
    ym_logo_h->setValue(s.domesticLogoHeight);
    ym_logo_w->setValue(s.domesticLogoWidth);
    m_filling = false;
    veriSatirX->setValue(s.gridRowLines); // tells the grid
    m_settings = collect();
    refreshPictures();
    refreshQuietZoneHint();
}

void SettingsPage::refreshPictures() {
    for (QLabel* l : {imgDikey, imgYatay, imgYukaridanAsagiya, imgSoldanSaga})
        l->hide();
    (orientationx->itemIndex() == 1 ? imgYatay : imgDikey)->show();
    (rColumnTraversal->itemIndex() == 1 ? imgSoldanSaga : imgYukaridanAsagiya)->show();
}

PostRuleSettings SettingsPage::postRuleSettings() const {
    return {m_settings.stampTN, m_settings.stampTN2, m_settings.dateTimePattern};
}
