#pragma once

#include <QColor>
#include <QGroupBox>
#include <QPushButton>

class QRadioButton;

// A titled group of radio buttons with one item index, like a radio group.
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
