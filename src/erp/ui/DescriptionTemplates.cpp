#include "DescriptionTemplates.h"

#include "common/IniFile.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>

const QString DescriptionTemplates::kSection = QStringLiteral("eta_sql");

namespace {
QString key(int i) {
    return QStringLiteral("drpTanim%1").arg(i + 1);
}
} // namespace

DescriptionTemplates::DescriptionTemplates(QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        drpTanim[size_t(i)] = new QLineEdit(this);
        drpTanim[size_t(i)]->setObjectName(key(i));
        form->addRow(QStringLiteral("Tanım-%1").arg(i + 1), drpTanim[size_t(i)]);
    }
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("lstParametreler"));
    list->addItems(DescriptionTemplate::placeholders());
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setMaximumWidth(110);
    list->setMaximumHeight(110);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form, 1);
    layout->addWidget(list);
}

DescriptionTemplate::Templates DescriptionTemplates::texts() const {
    DescriptionTemplate::Templates t;
    for (size_t i = 0; i < 4; ++i)
        t[i] = drpTanim[i]->text();
    return t;
}

void DescriptionTemplates::read(const IniFile& ini) {
    for (int i = 0; i < 4; ++i)
        drpTanim[size_t(i)]->setText(ini.readString(kSection, key(i)));
}

QList<QPair<QString, QString>> DescriptionTemplates::values() const {
    QList<QPair<QString, QString>> v;
    for (int i = 0; i < 4; ++i)
        v.append({key(i), drpTanim[size_t(i)]->text()});
    return v;
}
