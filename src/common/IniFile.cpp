#include "IniFile.h"

#include "AppError.h"
#include "Codepage.h"
#include "TextRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSaveFile>
#include <atomic>
#include <memory>

struct IniFile::Content {
    QString text; // every line ending in CR LF when written
    Codepage::TextEncoding encoding = Codepage::TextEncoding::Windows1254;
};

namespace {

std::atomic<int> g_reads{0};
std::atomic<int> g_parses{0};

QStringView trimmed(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.sliced(b, e - b);
}

// Section name of a line "[name]", or a null string when the line opens none.
QString sectionOf(QStringView line) {
    const QStringView t = trimmed(line);
    if (!t.startsWith(u'[')) return QString();
    const qsizetype close = t.indexOf(u']');
    const QString name = (close < 0 ? t.sliced(1) : t.sliced(1, close - 1)).trimmed().toString();
    return name.isNull() ? QStringLiteral("") : name;
}

bool keyOf(QStringView line, QStringView* key, QStringView* value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return false;
    *key = trimmed(line.first(eq));
    if (value) *value = trimmed(line.sliced(eq + 1));
    return true;
}

QString folded(QStringView s) {
    return s.toString().toCaseFolded();
}

// Calls f(line) for every line of the text: CR LF, LF or CR end a line, a
// final line break adds no line (as Codepage::splitLines), without copying.
template <class F> void forEachLine(const QString& text, F f) {
    const QStringView all(text);
    qsizetype start = 0;
    const qsizetype n = all.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = all[i];
        if (c == u'\r' || c == u'\n') {
            f(all.sliced(start, i - start));
            if (c == u'\r' && i + 1 < n && all[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) f(all.sliced(start));
}

// Where a write lands in the text: the first line of the first section of
// the name (-1 when absent), the line after its last non-blank line, the
// number of lines, and the first line of each key asked for in that section.
struct Plan {
    qsizetype begin = -1, insertAt = 0, lines = 0;
    QHash<QString, qsizetype> keyLine; // folded key -> line
};

Plan plan(const QString& text, const QString& section, const QStringList& foldedKeys) {
    const QString wanted = section.toCaseFolded();
    Plan p;
    bool inside = false, passed = false;
    qsizetype i = 0;
    forEachLine(text, [&](QStringView line) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            if (inside) {
                inside = false;
                passed = true;
            } else if (!passed && s.toCaseFolded() == wanted) {
                p.begin = p.insertAt = i + 1;
                inside = true;
            }
        } else if (inside) {
            if (!trimmed(line).isEmpty()) p.insertAt = i + 1;
            QStringView k;
            if (keyOf(line, &k, nullptr)) {
                const QString f = folded(k);
                if (foldedKeys.contains(f) && !p.keyLine.contains(f)) p.keyLine.insert(f, i);
            }
        }
        ++i;
    });
    p.lines = i;
    return p;
}

// The text again, every line ending in CR LF, with lines replaced (a null
// string drops the line) and new lines put in at one place.
QString rewritten(const QString& text, const QHash<qsizetype, QString>& replaced, qsizetype insertAt,
                  const QStringList& inserted) {
    QString out;
    out.reserve(text.size() + text.size() / 8 + 64);
    const auto put = [&](QStringView line) {
        out += line;
        out += QLatin1String("\r\n");
    };
    qsizetype i = 0;
    forEachLine(text, [&](QStringView line) {
        if (i == insertAt)
            for (const QString& l : inserted)
                put(l);
        const auto r = replaced.constFind(i);
        if (r == replaced.cend())
            put(line);
        else if (!r->isNull())
            put(*r);
        ++i;
    });
    if (insertAt >= i)
        for (const QString& l : inserted)
            put(l);
    return out;
}

// What reads look up: the file's bytes as read and its keys by section. The
// first section of a name and the first line of a key count, as on Windows.
struct Parsed {
    QByteArray bytes;
    QStringList sectionNames;                       // in file order, repeats included
    QHash<QString, QHash<QString, QString>> values; // folded section -> folded key -> value
};

std::shared_ptr<const Parsed> parse(const QByteArray& bytes) {
    ++g_parses;
    auto p = std::make_shared<Parsed>();
    p->bytes = bytes;
    const QString text = Codepage::decodeText(bytes);
    QHash<QString, QString>* current = nullptr; // null: before the first section, or a repeat
    forEachLine(text, [&](QStringView line) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            p->sectionNames.append(s);
            const QString f = s.toCaseFolded();
            current = p->values.contains(f) ? nullptr : &p->values[f];
            return;
        }
        QStringView k, v;
        if (current && keyOf(line, &k, &v)) {
            const QString fk = folded(k);
            if (!current->contains(fk)) current->insert(fk, v.toString());
        }
    });
    return p;
}

// The file on disk as last seen: size and modification time tell a change.
// A file changed within kRacyMs of our read may have been changed again
// without its time moving (file times advance in ticks), so until that
// margin has passed its bytes are read again and compared.
struct Stamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const Stamp&) const = default;
};
constexpr qint64 kRacyMs = 2000;

Stamp stampOf(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile()) return {};
    return {true, fi.size(), fi.lastModified().toUTC()};
}

struct CacheEntry {
    Stamp stamp;
    bool racy = true;
    std::shared_ptr<const Parsed> parsed;
};

// One cache for the process: every IniFile object of a path shares it.
QMutex g_mutex;
QHash<QString, CacheEntry> g_cache;
constexpr qsizetype kCacheFiles = 16;

QString cacheKey(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::shared_ptr<const Parsed> current(const QString& path) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Stamp stamp = stampOf(path);
    const QString key = cacheKey(path);
    QMutexLocker lock(&g_mutex);
    auto it = g_cache.find(key);
    if (it != g_cache.end() && it->stamp == stamp && !it->racy) return it->parsed;

    QByteArray bytes;
    if (stamp.exists) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return parse({}); // an unreadable file reads as defaults
        ++g_reads;
        bytes = f.readAll();
    }
    const bool racy = stamp.exists && stamp.modified.msecsTo(now) < kRacyMs;
    if (it != g_cache.end() && it->stamp == stamp && it->parsed->bytes == bytes) {
        it->racy = racy;
        return it->parsed;
    }
    if (it == g_cache.end() && g_cache.size() >= kCacheFiles) g_cache.clear();
    CacheEntry& e = g_cache[key];
    e = {stamp, racy, parse(bytes)};
    return e.parsed;
}

void forget(const QString& path) {
    const QString key = cacheKey(path);
    QMutexLocker lock(&g_mutex);
    g_cache.remove(key);
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const {
    return QFileInfo::exists(m_path);
}

int IniFile::fileReads() {
    return g_reads;
}
int IniFile::parses() {
    return g_parses;
}

IniFile::Content IniFile::load() const {
    Content c;
    c.text = Codepage::decodeText(current(m_path)->bytes, &c.encoding);
    return c;
}

void IniFile::save(const Content& c) const {
    forget(m_path);
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Codepage::encodeText(c.text, c.encoding)) < 0 || !f.commit())
        throw AppError(QStringLiteral("Ayar dosyası yazılamadı: %1\r\n%2").arg(m_path, f.errorString()));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const auto p = current(m_path);
    const auto s = p->values.constFind(section.toCaseFolded());
    if (s == p->values.cend()) return def;
    const auto v = s->constFind(key.toCaseFolded());
    return v == s->cend() ? def : *v;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    const auto p = current(m_path);
    const auto s = p->values.constFind(section.toCaseFolded());
    return s != p->values.cend() && s->contains(key.toCaseFolded());
}

QStringList IniFile::sections() const {
    return current(m_path)->sectionNames;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    return TextRules::parseInteger(readString(section, key)).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    return parseFloat(readString(section, key)).value_or(def);
}

std::optional<double> IniFile::parseFloat(const QString& text) {
    QString t = TextRules::trimControl(text);
    const QString own = QLocale().decimalPoint();
    if (own != QLatin1String(".") && own != QLatin1String(",")) t.replace(own, QLatin1String("."));
    if (t.count(u',') + t.count(u'.') > 1) return std::nullopt;
    t.replace(u',', u'.');
    return TextRules::parseDecimal(t, QLocale::c());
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
    QStringList keys;
    for (const auto& kv : values)
        keys.append(kv.first.toCaseFolded());
    const Plan p = plan(c.text, section, keys);
    // One pass over the file whatever the number of keys: existing keys are
    // replaced in place, new ones go after the section's last non-blank line.
    QHash<qsizetype, QString> replaced;
    QStringList added;
    QHash<QString, qsizetype> addedAt;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString line = values[i].first + u'=' + values[i].second;
        if (const auto at = p.keyLine.constFind(keys[i]); at != p.keyLine.cend())
            replaced.insert(*at, line);
        else if (const auto again = addedAt.constFind(keys[i]); again != addedAt.cend())
            added[*again] = line;
        else {
            addedAt.insert(keys[i], added.size());
            added.append(line);
        }
    }
    if (p.begin < 0 && !added.isEmpty()) added.prepend(u'[' + section + u']');
    c.text = rewritten(c.text, replaced, p.begin < 0 ? p.lines : p.insertAt, added);
    save(c);
}

void IniFile::removeKey(const QString& section, const QString& key) {
    Content c = load();
    const QString f = key.toCaseFolded();
    const Plan p = plan(c.text, section, {f});
    const auto at = p.keyLine.constFind(f);
    if (at == p.keyLine.cend()) return;
    c.text = rewritten(c.text, {{*at, QString()}}, -1, {});
    save(c);
}

void IniFile::replaceWithSection(const QString& section, const QList<QPair<QString, QString>>& values) {
    Content c;
    c.text = u'[' + section + QLatin1String("]\r\n");
    for (const auto& [key, value] : values)
        c.text += key + u'=' + value + QLatin1String("\r\n");
    save(c);
}
