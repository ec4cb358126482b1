#include "TdsWire.h"

#include "TdsTls.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UCS-2 is copied straight from QString");

namespace tds {

void Reader::need(int n) const {
    if (n < 0 || p + n > d.size()) throw ProtocolError("truncated message");
}

uint8_t Reader::u8() {
    need(1);
    return uint8_t(d[p++]);
}

uint16_t Reader::u16() {
    need(2);
    uint16_t v = uint8_t(d[p]) | uint16_t(uint8_t(d[p + 1])) << 8;
    p += 2;
    return v;
}

uint16_t Reader::u16be() {
    need(2);
    uint16_t v = uint16_t(uint8_t(d[p])) << 8 | uint8_t(d[p + 1]);
    p += 2;
    return v;
}

uint32_t Reader::u32() {
    need(4);
    uint32_t v;
    std::memcpy(&v, d.constData() + p, 4);
    p += 4;
    return v;
}

uint64_t Reader::u64() {
    need(8);
    uint64_t v;
    std::memcpy(&v, d.constData() + p, 8);
    p += 8;
    return v;
}

float Reader::f32() {
    uint32_t v = u32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

double Reader::f64() {
    uint64_t v = u64();
    double f;
    std::memcpy(&f, &v, 8);
    return f;
}

QByteArray Reader::bytes(int n) {
    need(n);
    QByteArray b = d.mid(p, n);
    p += n;
    return b;
}

QString Reader::ucs2(int chars) {
    need(chars * 2);
    QString s = fromUcs2(d.constData() + p, chars * 2);
    p += chars * 2;
    return s;
}

void Reader::skip(int n) {
    need(n);
    p += n;
}

void Reader::seek(int pos) {
    if (pos < 0 || pos > d.size()) throw ProtocolError("offset outside message");
    p = pos;
}

QString fromUcs2(const char* p, int bytes) {
    QString s(bytes / 2, Qt::Uninitialized);
    std::memcpy(s.data(), p, size_t(bytes / 2) * 2);
    return s;
}

void Writer::u16(uint16_t v) {
    char b[2] = {char(v & 0xff), char(v >> 8)};
    buf.append(b, 2);
}

void Writer::u16be(uint16_t v) {
    char b[2] = {char(v >> 8), char(v & 0xff)};
    buf.append(b, 2);
}

void Writer::u32(uint32_t v) {
    buf.append(reinterpret_cast<const char*>(&v), 4);
}

void Writer::u32be(uint32_t v) {
    char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    buf.append(b, 4);
}

void Writer::u64(uint64_t v) {
    buf.append(reinterpret_cast<const char*>(&v), 8);
}

void Writer::f32(float v) {
    buf.append(reinterpret_cast<const char*>(&v), 4);
}

void Writer::f64(double v) {
    buf.append(reinterpret_cast<const char*>(&v), 8);
}

void Writer::ucs2(const QString& s) {
    buf.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

void Writer::bVarchar(const QString& s) {
    const QString t = s.left(255);
    u8(uint8_t(t.size()));
    ucs2(t);
}

void Writer::usVarchar(const QString& s) {
    const QString t = s.left(65535);
    u16(uint16_t(t.size()));
    ucs2(t);
}

void Writer::patchU16(int at, uint16_t v) {
    buf[at] = char(v & 0xff);
    buf[at + 1] = char(v >> 8);
}

Connection::Connection(int fd) : m_fd(fd) {}

Connection::~Connection() {
    ::close(m_fd);
}

void Connection::startTls(std::unique_ptr<TlsLayer> tls, bool writesToo) {
    m_tls = std::move(tls);
    m_tlsWrites = writesToo;
}

void Connection::stopTls() {
    m_tls.reset();
    m_tlsWrites = false;
}

void Connection::shutdown() {
    ::shutdown(m_fd, SHUT_RDWR);
}

bool Connection::fill(bool block) {
    if (m_closed) return false;
    pollfd pfd{m_fd, POLLIN, 0};
    for (;;) {
        int r = ::poll(&pfd, 1, block ? -1 : 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        break;
    }
    char chunk[65536];
    ssize_t n;
    do {
        n = ::recv(m_fd, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        m_closed = true;
        return false;
    }
    if (m_tls) {
        bool closed = false;
        m_in.append(m_tls->decrypt(chunk, int(n), closed));
        if (closed) m_closed = true;
        return true;
    }
    m_in.append(chunk, int(n));
    return true;
}

bool Connection::takePacket(PacketType& type, uint8_t& status, QByteArray& data) {
    if (m_in.size() < kHeaderSize) return false;
    const int len = uint8_t(m_in[2]) << 8 | uint8_t(m_in[3]);
    if (len < kHeaderSize) throw ProtocolError("bad packet length");
    if (m_in.size() < len) return false;
    type = PacketType(uint8_t(m_in[0]));
    status = uint8_t(m_in[1]);
    data = m_in.mid(kHeaderSize, len - kHeaderSize);
    m_in.remove(0, len);
    return true;
}

bool Connection::readMessage(Message& m) {
    m = Message{};
    bool first = true;
    for (;;) {
        PacketType type;
        uint8_t status;
        QByteArray data;
        while (!takePacket(type, status, data)) {
            if (!fill(true)) return false;
        }
        if (type == PacketType::Attention) {
            m.type = type;
            m.status = status;
            if (onMessage) onMessage(type);
            return true;
        }
        if (first) {
            m.type = type;
            m.status = status;
            first = false;
        } else if (type != m.type) {
            throw ProtocolError("packet type changed inside a message");
        }
        m.payload.append(data);
        if (status & PacketStatus::Eom) {
            if (status & PacketStatus::Ignore) return readMessage(m); // the client dropped this message
            if (onMessage) onMessage(m.type);
            return true;
        }
    }
}

bool Connection::pollAttention() {
    if (m_attention) return true;
    while (fill(false)) {
    }
    if (m_in.size() >= kHeaderSize && PacketType(uint8_t(m_in[0])) == PacketType::Attention) {
        PacketType type;
        uint8_t status;
        QByteArray data;
        if (takePacket(type, status, data)) {
            m_attention = true;
            if (onMessage) onMessage(type);
        }
    }
    return m_attention;
}

void Connection::sendPacket(PacketType type, uint8_t status, uint8_t packetId, uint16_t spid,
                            const char* data, int len) {
    QByteArray packet;
    packet.reserve(kHeaderSize + len);
    const char header[kHeaderSize] = {char(type),
                                      char(status),
                                      char((len + kHeaderSize) >> 8),
                                      char(len + kHeaderSize),
                                      char(spid >> 8),
                                      char(spid & 0xff),
                                      char(packetId),
                                      0};
    packet.append(header, kHeaderSize);
    packet.append(data, len);
    if (m_tlsWrites) packet = m_tls->encrypt(packet.constData(), int(packet.size()));
    sendAll(packet.constData(), size_t(packet.size()));
}

void Connection::sendAll(const char* data, size_t len) {
    while (len > 0) {
        const ssize_t n = ::send(m_fd, data, len, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ProtocolError(std::string("send failed: ") + std::strerror(errno));
        }
        data += n;
        len -= size_t(n);
    }
}

void ReplyWriter::flushFull() {
    const int payload = m_packetSize - kHeaderSize;
    int sent = 0;
    // Keep at least one byte back so the last packet always carries data.
    while (m_out.size() - sent > payload) {
        m_conn.sendPacket(PacketType::Reply, 0, m_packetId++, m_spid, m_out.buf.constData() + sent, payload);
        sent += payload;
        if (!m_cancelled && m_conn.pollAttention()) m_cancelled = true;
    }
    if (sent > 0) m_out.buf.remove(0, sent);
}

void ReplyWriter::flushAll() {
    flushFull();
    if (m_out.size() == 0) return;
    m_conn.sendPacket(PacketType::Reply, 0, m_packetId++, m_spid, m_out.buf.constData(), m_out.size());
    m_out.buf.clear();
}

void ReplyWriter::finish() {
    flushFull();
    m_conn.sendPacket(PacketType::Reply, PacketStatus::Eom, m_packetId, m_spid, m_out.buf.constData(),
                      m_out.size());
    m_out.buf.clear();
    m_packetId = 1;
}

} // namespace tds
