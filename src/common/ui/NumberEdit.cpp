#include "NumberEdit.h"

#include "common/TextRules.h"

#include <QLocale>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

NumberEdit::NumberEdit(Kind kind, QWidget* parent) : QLineEdit(parent), m_kind(kind) {
    const QLocale loc;
    const QString sep = QRegularExpression::escape(loc.groupSeparator());
    const QString dp = QRegularExpression::escape(loc.decimalPoint());
    const QString pattern = kind == Kind::Whole ? QStringLiteral("^-?[0-9]*$")
                                                : QStringLiteral("^-?[0-9%1]*(%2[0-9]*)?$").arg(sep, dp);
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
    setText(format(0, kind));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_value = parse(t, m_kind);
        Q_EMIT valueChanged(m_value);
    });
    // Tidy the text once the user leaves the box, keeping the value typed.
    connect(this, &QLineEdit::editingFinished, this, [this] { setText(format(m_value, m_kind)); });
}

void NumberEdit::setValue(double v) {
    if (m_kind == Kind::Whole) v = TextRules::roundHalfEven(v);
    const bool changed = v != m_value;
    m_value = v;
    setText(format(v, m_kind));
    if (changed) Q_EMIT valueChanged(v);
}

QString NumberEdit::format(double v, Kind kind) {
    const QLocale loc;
    if (kind == Kind::Whole) return QString::number(qint64(v));
    QString s = loc.toString(v, 'f', 6);
    const QString dp = loc.decimalPoint();
    if (s.contains(dp)) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(dp)) s.chop(dp.size());
    }
    return s;
}

double NumberEdit::parse(const QString& text, Kind kind) {
    QString t = text;
    t.remove(QLocale().groupSeparator());
    const double v = TextRules::parseDecimal(t).value_or(0);
    return kind == Kind::Whole ? TextRules::roundHalfEven(v) : v;
}

QString NumberEdit::widestText() const {
    const QFontMetrics fm = fontMetrics();
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest)) widest = QChar(d);
    QString s = format(m_kind == Kind::Whole ? -1234 : -1234.567891, m_kind);
    for (QChar& c : s)
        if (c.isDigit()) c = widest;
    return s;
}

QSize NumberEdit::sizeHint() const {
    // What the line edit's painting asks before it shows a text unscrolled:
    // the glyphs, the cursor, the font's widest overhang on either side and
    // its own margin of 2 on either side; then the text margins and the frame.
    const QFontMetrics fm = fontMetrics();
    const int text = fm.horizontalAdvance(widestText()) + 1 + qMax(0, -fm.minLeftBearing()) +
                     qMax(0, -fm.minRightBearing()) + 2 * 2;
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const int probe = 1000;
    opt.rect = QRect(0, 0, probe, height());
    const int frame = probe - style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).width();
    const QMargins tm = textMargins(), cm = contentsMargins();
    const int width = text + tm.left() + tm.right() + frame + cm.left() + cm.right();
    return {width, QLineEdit::sizeHint().height()};
}

QSize NumberEdit::minimumSizeHint() const {
    return {sizeHint().width(), QLineEdit::minimumSizeHint().height()};
}
