#include "Tgrup_islemleri.h"

#include "records/DataFolder.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Tgrup_islemleri::Tgrup_islemleri(QWidget* parent) : ModalForm(parent) {
    setObjectName(QStringLiteral("grup_islemleri"));
    setWindowTitle(QStringLiteral("Gruplar"));
    resize(321, 322);
    filex = new QListWidget(this);
    filex->setObjectName(QStringLiteral("filex"));
    btnOk = new QPushButton(QStringLiteral("Tamam"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filex);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(filex, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void Tgrup_islemleri::setFolder(const QString& folder) {
    m_folder = folder;
}

void Tgrup_islemleri::refresh() {
    filex->clear();
    filex->addItems(DataFolder::listDataFiles(m_folder));
}

int Tgrup_islemleri::fileCount() const {
    return filex->count();
}

QString Tgrup_islemleri::selectedName() const {
    const QListWidgetItem* item = filex->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void Tgrup_islemleri::selectName(const QString& name) {
    const auto items = filex->findItems(name, Qt::MatchExactly);
    if (!items.isEmpty()) filex->setCurrentItem(items.first());
}
