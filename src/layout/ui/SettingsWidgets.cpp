/*
 * Implements three settings controls: a radio group that reports clicks by item index, a colour
 * button that shows its colour as a swatch, and a combo box that sizes itself from its items. The
 * combo box's width hints come from widthForItems, which measures the item texts with the font
 * metrics and then adds the style's frame through widthForText. Its opened list is sized
 * separately in showPopup, from the view's own size hints.
 */
#include "SettingsWidgets.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionComboBox>

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], this);
        m_items.append(rb);
        layout->addWidget(rb);
        // Each button captures its own index, so itemClicked reports a position, not a text;
        // setItemIndex checks buttons without emitting it.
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
        // A cancelled dialog returns an invalid colour, which keeps the current one.
        if (c.isValid()) setColor(c);
    });
}

void ColorBox::setColor(const QColor& c) {
    // The colour is compared before it is stored, so colorChanged fires only on a real change; the
    // swatch is redrawn either way.
    const bool changed = c != m_color;
    m_color = c;
    QPixmap swatch(28, 12);
    swatch.fill(c);
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
    if (changed) Q_EMIT colorChanged(c);
}

void DropDownList::showPopup() {
    // Measured as the list is opened, in the font and style it opens with.
    QAbstractItemView* list = view();
    int widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = qMax(widest,
                      list->sizeHintForIndex(model()->index(row, modelColumn(), rootModelIndex())).width());
    // Room for the scroll bar is kept unless it can never appear.
    if (list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        widest += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const QMargins frame = list->contentsMargins();
    list->setMinimumWidth(widest + frame.left() + frame.right());
    QComboBox::showPopup();
}

int DropDownList::widthForText(int textWidth) const {
    // The style's frame and arrow around the text, measured on a probe; the
    // text is drawn one pixel inside the edit field on either side.
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const int probe = 1000;
    opt.rect = QRect(0, 0, probe, QComboBox::sizeHint().height());
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // Worked example: if the style's edit field on a 1000-pixel box is 970 wide, frame and arrow
    // take 30, so a 100-pixel text needs 132.
    return textWidth + 2 + probe - field.width();
}

int DropDownList::widthForItems() const {
    const QFontMetrics fm = fontMetrics();
    int widest = 0;
    for (int row = 0; row < count(); ++row) {
        int w = fm.horizontalAdvance(itemText(row));
        if (!itemIcon(row).isNull()) w += iconSize().width() + 4;
        widest = qMax(widest, w);
    }
    return widthForText(widest);
}

QSize DropDownList::sizeHint() const {
    QSize s = QComboBox::sizeHint();
    if (sizeAdjustPolicy() == AdjustToContents) s.setWidth(qMax(s.width(), widthForItems()));
    return s;
}

QSize DropDownList::minimumSizeHint() const {
    QSize s = QComboBox::minimumSizeHint();
    if (sizeAdjustPolicy() != AdjustToContents) return s;
    // The minimum becomes that many 'X' widths plus the frame, so the box can shrink below its
    // longest item.
    if (minimumContentsLength() > 0)
        s.setWidth(widthForText(fontMetrics().horizontalAdvance(u'X') * minimumContentsLength()));
    else
        s.setWidth(qMax(s.width(), widthForItems()));
    return s;
}
