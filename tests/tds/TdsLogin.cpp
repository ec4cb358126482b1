#include "TdsLogin.h"

#include "TdsWire.h"

#include <iterator>

namespace tds {

namespace {
enum Option : uint8_t { Version = 0, Encrypt = 1, InstOpt = 2, ThreadId = 3, Mars = 4, Terminator = 0xFF };
}

PreLogin parsePreLogin(const QByteArray& payload) {
    PreLogin out;
    Reader r(payload);
    for (int guard = 0; guard < 64; ++guard) {
        const uint8_t option = r.u8();
        if (option == Terminator) return out;
        const uint16_t offset = r.u16be();
        const uint16_t length = r.u16be();
        if (offset + length > payload.size()) throw ProtocolError("PRELOGIN option outside the message");
        if (option == Encrypt && length >= 1)
            out.encryption = uint8_t(payload[offset]);
        else if (option == Mars && length >= 1)
            out.mars = payload[offset] != 0;
    }
    throw ProtocolError("PRELOGIN without terminator");
}

QByteArray buildPreLoginReply(uint8_t encryption) {
    struct Opt {
        uint8_t id;
        QByteArray data;
    };
    const Opt opts[] = {
        {Version, QByteArray("\x0F\x00\x07\xD0\x00\x00", 6)}, // 15.0.2000
        {Encrypt, QByteArray(1, char(encryption))},
        {InstOpt, QByteArray(1, 0)},
        {ThreadId, QByteArray()},
        {Mars, QByteArray(1, 0)},
    };
    const int count = int(std::size(opts));
    Writer head;
    Writer body;
    int offset = count * 5 + 1;
    for (const Opt& o : opts) {
        head.u8(o.id);
        head.u16be(uint16_t(offset + body.size()));
        head.u16be(uint16_t(o.data.size()));
        body.raw(o.data);
    }
    head.u8(Terminator);
    return head.buf + body.buf;
}

QString unscramblePassword(const QByteArray& raw) {
    QByteArray b = raw;
    for (char& c : b) {
        const uint8_t x = uint8_t(c) ^ 0xA5;
        c = char(uint8_t(x << 4 | x >> 4));
    }
    return fromUcs2(b.constData(), int(b.size()));
}

QByteArray scramblePassword(const QString& password) {
    Writer w;
    w.ucs2(password);
    for (char& c : w.buf) {
        const uint8_t x = uint8_t(c);
        c = char(uint8_t(x << 4 | x >> 4) ^ 0xA5);
    }
    return w.buf;
}

Login7 parseLogin7(const QByteArray& payload) {
    Reader r(payload);
    const uint32_t length = r.u32();
    if (length > uint32_t(payload.size()) || length < 94) throw ProtocolError("bad LOGIN7 length");
    Login7 l;
    l.tdsVersion = r.u32();
    l.packetSize = r.u32();
    r.skip(4 + 4 + 4); // client program version, pid, connection id
    r.skip(3);         // option flags 1, 2, type flags
    l.optionFlags3 = r.u8();
    r.skip(4 + 4); // time zone, LCID

    auto field = [&](QString* target, bool scrambled = false) {
        const uint16_t offset = r.u16();
        const uint16_t chars = r.u16();
        if (!target || chars == 0) return;
        if (offset + chars * 2 > int(length)) throw ProtocolError("LOGIN7 field outside the message");
        if (scrambled)
            *target = unscramblePassword(payload.mid(offset, chars * 2));
        else
            *target = fromUcs2(payload.constData() + offset, chars * 2);
    };
    field(&l.hostName);
    field(&l.userName);
    field(&l.password, true);
    field(&l.appName);
    field(&l.serverName);
    field(nullptr); // extension block
    field(&l.libraryName);
    field(&l.language);
    field(&l.database);
    return l;
}

} // namespace tds
