#include "DateTimePattern.h"

namespace DateTimePattern {

namespace {
QString two(int v) {
    return QString::number(v).rightJustified(2, u'0');
}
bool at(const QString& p, qsizetype i, const char* token) {
    return p.mid(i, qsizetype(qstrlen(token))).compare(QLatin1String(token), Qt::CaseInsensitive) == 0;
}
} // namespace

QString format(const QString& pattern, const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    QString out;
    QChar lastLetter;
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (at(pattern, i, "yyyy")) {
            out += QString::number(d.year()).rightJustified(4, u'0');
            i += 4;
            lastLetter = u'y';
        } else if (at(pattern, i, "yy")) {
            out += two(d.year() % 100);
            i += 2;
            lastLetter = u'y';
        } else if (at(pattern, i, "dd")) {
            out += two(d.day());
            i += 2;
            lastLetter = u'd';
        } else if (at(pattern, i, "mm")) {
            out += lastLetter == u'h' ? two(t.minute()) : two(d.month());
            i += 2;
            lastLetter = lastLetter == u'h' ? u'n' : u'm';
        } else if (at(pattern, i, "hh")) {
            out += two(t.hour());
            i += 2;
            lastLetter = u'h';
        } else if (at(pattern, i, "nn")) {
            out += two(t.minute());
            i += 2;
            lastLetter = u'n';
        } else if (at(pattern, i, "ss")) {
            out += two(t.second());
            i += 2;
            lastLetter = u's';
        } else if (at(pattern, i, "zzz")) {
            out += QString::number(t.msec()).rightJustified(3, u'0');
            i += 3;
            lastLetter = u'z';
        } else {
            out += pattern[i]; // ':' is the time separator, which is ':' here as on Turkish systems
            ++i;
        }
    }
    return out;
}

} // namespace DateTimePattern
