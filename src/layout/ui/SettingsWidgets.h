#pragma once

#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

class QRadioButton;

// A titled group of radio buttons with one item index, like a radio group.
// The items stand side by side: the settings page is short of height.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const { return m_items.value(index); }

Q_SIGNALS:
    // The user clicked an item.
    void itemClicked(int index);

private:
    QList<QRadioButton*> m_items;
};

// A colour choice shown as a swatch; clicking opens the colour dialog.
class ColorBox : public QPushButton {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);

Q_SIGNALS:
    void colorChanged(const QColor& c);

private:
    QColor m_color = Qt::black;
};

// A drop-down list whose opened list shows every item whole, however narrow
// the closed box: some styles open the list only as wide as the box. Set to
// adjust to its contents, the closed box fits its longest item exactly, and
// gives up width down to its minimum contents length (if set) only when its
// row is short of room.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int widthForText(int textWidth) const;
    int widthForItems() const;
};
