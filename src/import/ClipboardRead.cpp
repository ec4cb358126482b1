#include "ClipboardRead.h"

#include "common/Codepage.h"
#include "common/TextRules.h"

#include <QRegularExpression>
#include <QTextDocument>

namespace ClipboardRead {

QString bufferText(const QString& clipboard) {
    // The text box the clipboard was pasted into read it as a text document.
    QTextDocument buffer;
    buffer.setPlainText(clipboard);
    return TextRules::trimControl(buffer.toPlainText());
}

qsizetype windowsLength(const QString& text) {
    qsizetype n = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i; // already two
        else if (text[i] == u'\r' || text[i] == u'\n')
            ++n;
    }
    return n;
}

std::optional<QString> asIs(const QString& buffer) {
    if (windowsLength(buffer) != kNumberLength) return std::nullopt;
    return Codepage::splitLines(buffer).value(0);
}

std::optional<Parsed> parse(const QString& buffer, bool dnoToDn) {
    const QStringList lines = Codepage::splitLines(buffer);
    if (buffer.isEmpty() || lines.size() < 2) return std::nullopt;
    Parsed p;
    const QString first = TextRules::trimControl(lines[0]);
    if (const qsizetype colon = first.indexOf(u':'); colon >= 0)
        p.description = TextRules::trimControl(first.mid(colon + 1));

    const QString l = TextRules::trimControl(lines[1]);
    const qsizetype colon = l.indexOf(u':');
    const qsizetype dno = l.indexOf(QLatin1String("DNO")); // case matters here
    if (colon >= 0 && dno < 0) {
        p.number = TextRules::trimControl(l.mid(colon + 1));
    } else if (colon >= 0) {
        // Between the colon and "DNO", less the two separator characters.
        const qsizetype length = (dno + 1) - (colon + 1) - 3;
        if (length > 0) p.number = TextRules::trimControl(l.mid(colon + 1, length));
    }
    if (dno >= 0) p.reference = l.mid(dno);
    if (dnoToDn) {
        static const QRegularExpression anyCase(QStringLiteral("DNO"),
                                                QRegularExpression::CaseInsensitiveOption);
        p.reference.replace(anyCase, QStringLiteral("DN"));
    }
    if (p.number.isEmpty()) return std::nullopt;
    return p;
}

} // namespace ClipboardRead
