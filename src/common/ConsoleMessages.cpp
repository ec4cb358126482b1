#include "ConsoleMessages.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace {

bool isFailure(Messages::Kind kind) {
    return kind == Messages::Kind::Error || kind == Messages::Kind::Warning || kind == Messages::Kind::Plain;
}

// Characters that move the cursor, ring, switch the terminal's modes or turn
// the reading direction: never written as they are.
bool needsEscape(char16_t u) {
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
           u == 0x061C;
}

} // namespace

void FailureLog::note(Messages::Kind kind) {
    if (!isFailure(kind)) return;
    m_kinds << kind;
}

bool FailureLog::onlyWarningsSince(int mark) const {
    return std::all_of(m_kinds.begin() + std::clamp(mark, 0, count()), m_kinds.end(),
                       [](Messages::Kind k) { return k == Messages::Kind::Warning; });
}

QString ConsoleMessages::oneLine(const QString& text) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        const QString part = text.mid(start, i - start).trimmed();
        if (!part.isEmpty()) parts << part;
        start = i + 1;
    }
    const QString joined = parts.join(u' ');
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(joined.size());
    for (const QChar c : joined) {
        const char16_t u = c.unicode();
        if (!needsEscape(u)) {
            out += c;
            continue;
        }
        out += u < 0x100 ? QLatin1String("\\x") : QLatin1String("\\u");
        for (int shift = u < 0x100 ? 4 : 12; shift >= 0; shift -= 4)
            out += QLatin1Char(digits[(u >> shift) & 0xF]);
    }
    return out;
}

void ConsoleMessages::writeLine(const QString& caption, const QString& text) {
    const QString c = oneLine(caption);
    QByteArray line = (c.isEmpty() ? oneLine(text) : c + QLatin1String(": ") + oneLine(text)).toLocal8Bit();
    line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

Messages::Button ConsoleMessages::show(Kind kind, const QString& caption, const QString& text, int buttons,
                                       Button defaultButton) {
    writeLine(caption, text);
    m_log.note(kind);
    return (buttons & defaultButton) ? defaultButton : (buttons & Ok) ? Ok : (buttons & Yes) ? Yes : No;
}
