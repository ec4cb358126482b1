#include "Messages.h"

#include "AppError.h"

#include <exception>
#include <new>

QString Messages::defaultCaption(Kind kind) {
    switch (kind) {
    case Kind::Error:
        return QStringLiteral("Hata");
    case Kind::Warning:
        return QStringLiteral("Dikkat");
    case Kind::Information:
        return QStringLiteral("Bilgi");
    case Kind::Confirmation:
        return QStringLiteral("Onay");
    case Kind::Plain:
        break;
    }
    return QStringLiteral("Velkora Basım");
}

bool runGuarded(Messages& messages, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const AppError& e) {
        messages.error(e.message());
    } catch (const std::bad_alloc&) {
        messages.error(QStringLiteral("Bellek yetersiz: işlem tamamlanamadı."));
    } catch (const std::exception& e) {
        messages.error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
