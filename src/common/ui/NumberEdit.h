#pragma once

#include <QLineEdit>

// A number box: decimals in the user's number format (shown with up to six
// decimals and a thousands separator) or whole numbers. An empty box or text
// that is no number counts as 0. The box is as wide as its widest sensible
// value needs in its own font and style (a sign, four whole digits and, for
// decimals, six decimals), so a value such as 1.234,567891 is shown whole.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Decimal, Whole };
    explicit NumberEdit(Kind kind, QWidget* parent = nullptr);

    double value() const { return m_value; }
    int intValue() const { return int(m_value); }
    void setValue(double v);
    static QString format(double v, Kind kind);
    static double parse(const QString& text, Kind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void valueChanged(double value);

private:
    // The widest text of a sensible value, in this box's font.
    QString widestText() const;

    Kind m_kind;
    double m_value = 0;
};
