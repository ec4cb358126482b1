// Byte-level helpers and TDS packet framing over a blocking socket.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tds {

struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class PacketType : uint8_t {
    SqlBatch = 1,
    Rpc = 3,
    Reply = 4,
    Attention = 6,
    BulkLoad = 7,
    TransactionManager = 14,
    Login7 = 16,
    Sspi = 17,
    PreLogin = 18,
};

namespace PacketStatus {
constexpr uint8_t Eom = 0x01;
constexpr uint8_t Ignore = 0x02;
constexpr uint8_t ResetConnection = 0x08;
constexpr uint8_t ResetConnectionSkipTran = 0x10;
}

constexpr int kHeaderSize = 8;
constexpr int kDefaultPacketSize = 4096;
constexpr int kMinPacketSize = 512;
constexpr int kMaxPacketSize = 32767;

// Little-endian reader over a message payload; throws ProtocolError on overrun.
class Reader {
public:
    explicit Reader(const QByteArray &data, int pos = 0) : d(data), p(pos) {}
    uint8_t u8();
    uint16_t u16();
    uint16_t u16be();
    uint32_t u32();
    uint64_t u64();
    int32_t i32() { return int32_t(u32()); }
    int64_t i64() { return int64_t(u64()); }
    float f32();
    double f64();
    QByteArray bytes(int n);
    QString ucs2(int chars);
    QString bVarchar() { return ucs2(u8()); }
    QString usVarchar() { return ucs2(u16()); }
    void skip(int n);
    int pos() const { return p; }
    void seek(int pos);
    int remaining() const { return int(d.size()) - p; }
    bool atEnd() const { return p >= d.size(); }

private:
    void need(int n) const;
    const QByteArray &d;
    int p;
};

// Little-endian appender.
class Writer {
public:
    QByteArray buf;
    void u8(uint8_t v) { buf.append(char(v)); }
    void u16(uint16_t v);
    void u16be(uint16_t v);
    void u32(uint32_t v);
    void u32be(uint32_t v);
    void u64(uint64_t v);
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v);
    void f64(double v);
    void raw(const QByteArray &b) { buf.append(b); }
    void raw(const char *p, int n) { buf.append(p, n); }
    void ucs2(const QString &s);
    void bVarchar(const QString &s);  // char count in one byte
    void usVarchar(const QString &s); // char count in two bytes
    int size() const { return int(buf.size()); }
    void patchU16(int at, uint16_t v);
};

QString fromUcs2(const char *p, int bytes);

class TlsLayer;

// One TCP client. Reads whole messages (packets joined until EOM) and sends
// replies split into packets of the negotiated size.
class Connection {
public:
    explicit Connection(int fd);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    struct Message {
        PacketType type = PacketType::SqlBatch;
        uint8_t status = 0; // of the first packet: carries the reset flags
        QByteArray payload;
    };
    // Blocks for the next message; false when the peer closed or the socket was shut down.
    bool readMessage(Message &m);
    // Non-blocking: true once an ATTENTION packet has arrived (it is consumed).
    bool pollAttention();
    bool attentionSeen() const { return m_attention; }
    void clearAttention() { m_attention = false; }

    void sendPacket(PacketType type, uint8_t status, uint8_t packetId, uint16_t spid,
                    const char *data, int len);
    void shutdown();
    int fd() const { return m_fd; }
    // From here on what arrives is TLS records; with `writesToo` what is sent as well.
    void startTls(std::unique_ptr<TlsLayer> tls, bool writesToo);
    void stopTls(); // back to clear text (after an encrypted login only)
    // Called for each message taken from the client (ATTENTION included), for request counts.
    std::function<void(PacketType)> onMessage;

private:
    bool fill(bool block);
    bool takePacket(PacketType &type, uint8_t &status, QByteArray &data);
    void sendAll(const char *data, size_t len);
    int m_fd;
    std::unique_ptr<TlsLayer> m_tls;
    bool m_tlsWrites = false;
    QByteArray m_in;
    bool m_attention = false;
    bool m_closed = false;
};

// Collects token bytes and ships them as reply packets no larger than the packet size.
class ReplyWriter {
public:
    ReplyWriter(Connection &c, uint16_t spid, int packetSize) : m_conn(c), m_spid(spid), m_packetSize(packetSize) {}
    Writer &out() { return m_out; }
    // Sends every full packet; checks for ATTENTION in between.
    void flushFull();
    // Sends what is left as the last packet of the message.
    void finish();
    // Sends everything collected so far, in packets not marked as the last.
    void flushAll();
    bool cancelled() const { return m_cancelled; }
    void markCancelled() { m_cancelled = true; }
    void setPacketSize(int n) { m_packetSize = n; }
    int packetSize() const { return m_packetSize; }

private:
    Connection &m_conn;
    Writer m_out;
    uint16_t m_spid;
    int m_packetSize;
    uint8_t m_packetId = 1;
    bool m_cancelled = false;
};

} // namespace tds
