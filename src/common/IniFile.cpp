#include "IniFile.h"

#include "AppError.h"
#include "Codepage.h"
#include "TextRules.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

struct IniFile::Content {
    QStringList lines;
    Codepage::TextEncoding encoding = Codepage::TextEncoding::Windows1254;
};

namespace {

// Section name of a line "[name]", or a null string when the line opens none.
QString sectionOf(const QString& line) {
    const QString t = TextRules::trimControl(line);
    if (!t.startsWith(u'[')) return QString();
    const qsizetype close = t.indexOf(u']');
    const QString name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return name.isNull() ? QStringLiteral("") : name;
}

bool keyOf(const QString& line, QString* key, QString* value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return false;
    *key = TextRules::trimControl(line.left(eq));
    if (value) *value = TextRules::trimControl(line.mid(eq + 1));
    return true;
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// [begin, end) line range of a section's body; begin == -1 when absent.
std::pair<qsizetype, qsizetype> sectionRange(const QStringList& lines, const QString& section) {
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (s.isNull()) continue;
        if (begin >= 0) return {begin, i};
        if (same(s, section)) begin = i + 1;
    }
    return {begin, lines.size()};
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const {
    return QFileInfo::exists(m_path);
}

IniFile::Content IniFile::load() const {
    Content c;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return c; // a missing or unreadable file reads as defaults
    c.lines = Codepage::splitLines(Codepage::decodeText(f.readAll(), &c.encoding));
    return c;
}

void IniFile::save(const Content& c) const {
    QString text;
    for (const QString& l : c.lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Codepage::encodeText(text, c.encoding)) < 0 || !f.commit())
        throw AppError(QStringLiteral("Ayar dosyası yazılamadı: %1\r\n%2").arg(m_path, f.errorString()));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Content c = load();
    const auto [b, e] = sectionRange(c.lines, section);
    if (b < 0) return def;
    QString k, v;
    for (qsizetype i = b; i < e; ++i)
        if (keyOf(c.lines[i], &k, &v) && same(k, key)) return v;
    return def;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    const QString marker = QStringLiteral("\x01missing\x01");
    return readString(section, key, marker) != marker;
}

bool IniFile::hasSection(const QString& section) const {
    return sectionRange(load().lines, section).first >= 0;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const QString& l : load().lines) {
        const QString s = sectionOf(l);
        if (!s.isNull()) out.append(s);
    }
    return out;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    return TextRules::parseInteger(readString(section, key)).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    return TextRules::parseDecimal(readString(section, key)).value_or(def);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    writeValues(section, {{key, value}});
}
void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}
void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    writeString(section, key, TextRules::shortestDecimal(value));
}

void IniFile::writeValues(const QString& section, const QList<QPair<QString, QString>>& values) {
    Content c = load();
    for (const auto& [key, value] : values) {
        const QString line = key + u'=' + value;
        auto [b, e] = sectionRange(c.lines, section);
        if (b < 0) {
            c.lines.append(u'[' + section + u']');
            c.lines.append(line);
            continue;
        }
        bool replaced = false;
        QString k;
        for (qsizetype i = b; i < e; ++i)
            if (keyOf(c.lines[i], &k, nullptr) && same(k, key)) {
                c.lines[i] = line;
                replaced = true;
                break;
            }
        if (replaced) continue;
        qsizetype at = e; // after the section's last non-blank line
        while (at > b && TextRules::trimControl(c.lines[at - 1]).isEmpty())
            --at;
        c.lines.insert(at, line);
    }
    save(c);
}

void IniFile::removeKey(const QString& section, const QString& key) {
    Content c = load();
    const auto [b, e] = sectionRange(c.lines, section);
    if (b < 0) return;
    QString k;
    for (qsizetype i = b; i < e; ++i)
        if (keyOf(c.lines[i], &k, nullptr) && same(k, key)) {
            c.lines.removeAt(i);
            save(c);
            return;
        }
}

void IniFile::replaceWithSection(const QString& section, const QList<QPair<QString, QString>>& values) {
    Content c;
    c.lines.append(u'[' + section + u']');
    for (const auto& [key, value] : values)
        c.lines.append(key + u'=' + value);
    save(c);
}
