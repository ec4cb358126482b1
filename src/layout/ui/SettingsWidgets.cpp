#include "SettingsWidgets.h"

#include <QColorDialog>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(1);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], this);
        m_items.append(rb);
        layout->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this, [this, i] { Q_EMIT itemClicked(i); });
    }
}

int RadioGroup::itemIndex() const {
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->isChecked()) return i;
    return -1;
}

void RadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < m_items.size()) {
        m_items[index]->setChecked(true);
        return;
    }
    // No valid item: none checked.
    for (QRadioButton* rb : m_items) {
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
}

ColorBox::ColorBox(QWidget* parent) : QPushButton(parent) {
    setFixedSize(40, 20);
    setColor(Qt::black);
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(m_color, this);
        if (c.isValid()) setColor(c);
    });
}

void ColorBox::setColor(const QColor& c) {
    const bool changed = c != m_color;
    m_color = c;
    QPixmap swatch(28, 12);
    swatch.fill(c);
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
    if (changed) Q_EMIT colorChanged(c);
}
