#include "ConsoleMessages.h"

#include <cstdio>

QString ConsoleMessages::oneLine(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    return t.simplified();
}

Messages::Button ConsoleMessages::show(Kind kind, const QString& caption, const QString& text, int buttons,
                                       Button defaultButton) {
    const QString line = oneLine(text);
    const bool failure = kind == Kind::Error || kind == Kind::Warning || kind == Kind::Plain;
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (failure && m_firstFailure.isNull()) m_firstFailure = line;
    return (buttons & defaultButton) ? defaultButton : (buttons & Ok) ? Ok : (buttons & Yes) ? Yes : No;
}
