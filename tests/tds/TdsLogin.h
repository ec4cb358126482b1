// PRELOGIN and LOGIN7 messages.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tds {

namespace Encryption {
constexpr uint8_t Off = 0, On = 1, NotSupported = 2, Required = 3;
}

struct PreLogin {
    uint8_t encryption = Encryption::Off;
    bool mars = false;
};
PreLogin parsePreLogin(const QByteArray &payload);
// The server's answer with its ENCRYPTION value; no MARS.
QByteArray buildPreLoginReply(uint8_t encryption);

struct Login7 {
    uint32_t tdsVersion = 0;
    uint32_t packetSize = 0;
    uint8_t optionFlags3 = 0;
    QString hostName, userName, password, appName, serverName, libraryName, language, database;
    bool wantsFeatureAck() const { return optionFlags3 & 0x10; }
};
Login7 parseLogin7(const QByteArray &payload);

// Clients hide the password by swapping nibbles and xoring with 0xA5.
QString unscramblePassword(const QByteArray &raw);
QByteArray scramblePassword(const QString &password);

} // namespace tds
