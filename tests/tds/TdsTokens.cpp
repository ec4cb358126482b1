#include "TdsTokens.h"

#include <QDate>

#include <cmath>

namespace tds {

void writeDone(Writer& w, uint8_t token, uint16_t status, uint16_t curCmd, uint64_t rows) {
    w.u8(token);
    w.u16(status);
    w.u16(curCmd);
    w.u64(rows);
}

void writeMessage(Writer& w, bool error, int32_t number, uint8_t state, uint8_t severity, const QString& text,
                  const QString& server, const QString& proc, uint32_t line) {
    w.u8(error ? Token::Error : Token::Info);
    const int lenAt = w.size();
    w.u16(0);
    w.i32(number);
    w.u8(state);
    w.u8(severity);
    w.usVarchar(text);
    w.bVarchar(server);
    w.bVarchar(proc);
    w.u32(line);
    w.patchU16(lenAt, uint16_t(w.size() - lenAt - 2));
}

void writeEnvString(Writer& w, uint8_t type, const QString& newValue, const QString& oldValue) {
    w.u8(Token::EnvChange);
    const int lenAt = w.size();
    w.u16(0);
    w.u8(type);
    w.bVarchar(newValue);
    w.bVarchar(oldValue);
    w.patchU16(lenAt, uint16_t(w.size() - lenAt - 2));
}

void writeEnvBytes(Writer& w, uint8_t type, const QByteArray& newValue, const QByteArray& oldValue) {
    w.u8(Token::EnvChange);
    w.u16(uint16_t(1 + 1 + newValue.size() + 1 + oldValue.size()));
    w.u8(type);
    w.u8(uint8_t(newValue.size()));
    w.raw(newValue);
    w.u8(uint8_t(oldValue.size()));
    w.raw(oldValue);
}

void writeLoginAck(Writer& w, const QString& progName, uint32_t tdsVersion) {
    w.u8(Token::LoginAck);
    const int lenAt = w.size();
    w.u16(0);
    w.u8(1);              // T-SQL interface
    w.u32be(tdsVersion);  // big-endian here, unlike in LOGIN7
    w.bVarchar(progName); // FreeTDS looks for "Microsoft" to know the server kind
    w.u8(15);             // 15.0.2000: SQL Server 2019
    w.u8(0);
    w.u8(0x07);
    w.u8(0xD0);
    w.patchU16(lenAt, uint16_t(w.size() - lenAt - 2));
}

void writeReturnStatus(Writer& w, int32_t value) {
    w.u8(Token::ReturnStatus);
    w.i32(value);
}

static int intBytes(ColType t) {
    switch (t) {
    case ColType::TinyInt:
        return 1;
    case ColType::SmallInt:
        return 2;
    case ColType::BigInt:
        return 8;
    default:
        return 4;
    }
}

static int decimalBytes(int precision) {
    if (precision <= 9) return 5;
    if (precision <= 19) return 9;
    if (precision <= 28) return 13;
    return 17;
}

static int timeBytes(int scale) {
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

void writeTypeInfo(Writer& w, const Column& c) {
    switch (c.type) {
    case ColType::TinyInt:
    case ColType::SmallInt:
    case ColType::Int:
    case ColType::BigInt:
        w.u8(Type::IntN);
        w.u8(uint8_t(intBytes(c.type)));
        break;
    case ColType::Bit:
        w.u8(Type::BitN);
        w.u8(1);
        break;
    case ColType::Real:
    case ColType::Float:
        w.u8(Type::FltN);
        w.u8(c.type == ColType::Real ? 4 : 8);
        break;
    case ColType::Decimal:
        w.u8(Type::DecimalN);
        w.u8(uint8_t(decimalBytes(c.precision)));
        w.u8(c.precision);
        w.u8(c.scale);
        break;
    case ColType::VarChar:
        w.u8(Type::BigVarChar);
        w.u16(uint16_t(c.length));
        w.raw(c.collation.bytes);
        break;
    case ColType::NVarChar:
        w.u8(Type::NVarChar);
        w.u16(uint16_t(c.length * 2));
        w.raw(c.collation.bytes);
        break;
    case ColType::VarBinary:
        w.u8(Type::BigVarBinary);
        w.u16(uint16_t(c.length));
        break;
    case ColType::DateTime:
        w.u8(Type::DateTimN);
        w.u8(8);
        break;
    case ColType::DateTime2:
        w.u8(Type::DateTime2N);
        w.u8(c.scale);
        break;
    case ColType::Date:
        w.u8(Type::DateN);
        break;
    }
}

void writeColMetadata(Writer& w, const std::vector<Column>& cols) {
    w.u8(Token::ColMetadata);
    w.u16(uint16_t(cols.size()));
    for (const Column& c : cols) {
        w.u32(0); // user type
        w.u16(c.nullable ? 0x0001 : 0x0000);
        writeTypeInfo(w, c);
        w.bVarchar(c.name);
    }
}

void writeReturnInt(Writer& w, uint16_t ordinal, const QString& name, std::optional<int32_t> value) {
    w.u8(Token::ReturnValue);
    w.u16(ordinal);
    w.bVarchar(name);
    w.u8(0x01); // output parameter
    w.u32(0);
    w.u16(0x0001);
    Column c;
    c.type = ColType::Int;
    writeTypeInfo(w, c);
    if (value)
        writeInt(w, c, *value);
    else
        writeNull(w, c);
}

void writeNull(Writer& w, const Column& c) {
    if (isText(c.type) || c.type == ColType::VarBinary)
        w.u16(0xFFFF);
    else
        w.u8(0);
}

void writeInt(Writer& w, const Column& c, int64_t v) {
    switch (c.type) {
    case ColType::Bit:
        w.u8(1);
        w.u8(v != 0);
        return;
    case ColType::Real:
    case ColType::Float:
        writeFloat(w, c, double(v));
        return;
    case ColType::Decimal:
        writeDecimal(w, c, double(v));
        return;
    case ColType::VarChar:
    case ColType::NVarChar:
        writeText(w, c, QString::number(v));
        return;
    default:
        break;
    }
    const int n = intBytes(c.type);
    w.u8(uint8_t(n));
    w.raw(reinterpret_cast<const char*>(&v), n); // little-endian low bytes
}

void writeFloat(Writer& w, const Column& c, double v) {
    switch (c.type) {
    case ColType::Real:
        w.u8(4);
        w.f32(float(v));
        return;
    case ColType::Float:
        w.u8(8);
        w.f64(v);
        return;
    case ColType::Decimal:
        writeDecimal(w, c, v);
        return;
    case ColType::VarChar:
    case ColType::NVarChar:
        writeText(w, c, QString::number(v, 'g', 15));
        return;
    default:
        writeInt(w, c, std::llround(v));
    }
}

void writeDecimal(Writer& w, const Column& c, double v) {
    const int n = decimalBytes(c.precision);
    const long double scaled = std::fabs(v) * std::pow(10.0L, c.scale);
    const uint64_t mag = uint64_t(std::llround(scaled));
    w.u8(uint8_t(n));
    w.u8(v < 0 ? 0 : 1);
    w.raw(reinterpret_cast<const char*>(&mag), std::min(n - 1, 8));
    for (int i = 8; i < n - 1; ++i)
        w.u8(0);
}

void writeText(Writer& w, const Column& c, const QString& v) {
    if (c.type == ColType::VarChar) {
        const QByteArray b = encodeCodePage(v, c.collation.codePage).left(c.length);
        w.u16(uint16_t(b.size()));
        w.raw(b);
        return;
    }
    const QString t = v.size() > c.length ? v.left(c.length) : v;
    w.u16(uint16_t(t.size() * 2));
    w.ucs2(t);
}

void writeBinary(Writer& w, const Column& c, const char* p, int n) {
    n = std::min(n, c.length);
    w.u16(uint16_t(n));
    w.raw(p, n);
}

static int digits(const char*& p, const char* end, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p >= end || *p < '0' || *p > '9') return -1;
        v = v * 10 + (*p++ - '0');
    }
    return v;
}

bool parseDateTimeText(const char* p, int n, DateTimeParts& t) {
    const char* end = p + n;
    t = DateTimeParts{};
    t.year = digits(p, end, 4);
    if (t.year < 0 || p >= end || *p++ != '-') return false;
    t.month = digits(p, end, 2);
    if (t.month < 1 || p >= end || *p++ != '-') return false;
    t.day = digits(p, end, 2);
    if (t.day < 1 || !QDate::isValid(t.year, t.month, t.day)) return false;
    if (p == end) return true;
    if (*p != ' ' && *p != 'T') return false;
    ++p;
    t.hour = digits(p, end, 2);
    if (t.hour < 0 || t.hour > 23 || p >= end || *p++ != ':') return false;
    t.minute = digits(p, end, 2);
    if (t.minute < 0 || t.minute > 59) return false;
    if (p < end && *p == ':') {
        ++p;
        t.second = digits(p, end, 2);
        if (t.second < 0 || t.second > 59) return false;
    }
    if (p < end && *p == '.') {
        ++p;
        int64_t scale = 100000000;
        while (p < end && *p >= '0' && *p <= '9') {
            t.nanos += (*p++ - '0') * scale;
            scale /= 10;
        }
    }
    return p == end;
}

QString formatDateTime(const DateTimeParts& t, int fractionDigits) {
    QString s = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                                  t.second);
    if (fractionDigits > 0) {
        const QString frac = QString::asprintf("%09lld", static_cast<long long>(t.nanos));
        s += QLatin1Char('.') + frac.left(fractionDigits);
    }
    return s;
}

bool writeDateTimeText(Writer& w, const Column& c, const char* p, int n) {
    DateTimeParts t;
    if (!parseDateTimeText(p, n, t)) return false;
    const QDate date(t.year, t.month, t.day);
    const int64_t secondOfDay = t.hour * 3600 + t.minute * 60 + t.second;
    switch (c.type) {
    case ColType::DateTime: {
        int32_t days = int32_t(date.toJulianDay() - QDate(1900, 1, 1).toJulianDay());
        int64_t ticks = secondOfDay * 300 + (t.nanos * 3 + 5000000) / 10000000; // 1/300 s
        if (ticks >= int64_t(24) * 3600 * 300) { // rounded up into the next day
            ticks = 0;
            ++days;
        }
        w.u8(8);
        w.i32(days);
        w.u32(uint32_t(ticks));
        return true;
    }
    case ColType::DateTime2:
    case ColType::Date: {
        const uint32_t days = uint32_t(date.toJulianDay() - QDate(1, 1, 1).toJulianDay());
        if (c.type == ColType::Date) {
            w.u8(3);
        } else {
            int64_t unit = 1;
            for (int i = c.scale; i < 9; ++i)
                unit *= 10;
            int64_t pow10 = 1;
            for (int i = 0; i < c.scale; ++i)
                pow10 *= 10;
            const uint64_t value = uint64_t(secondOfDay * pow10 + t.nanos / unit);
            const int tb = timeBytes(c.scale);
            w.u8(uint8_t(tb + 3));
            w.raw(reinterpret_cast<const char*>(&value), tb);
        }
        w.raw(reinterpret_cast<const char*>(&days), 3);
        return true;
    }
    case ColType::VarChar:
    case ColType::NVarChar:
        writeText(w, c, QString::fromUtf8(p, n));
        return true;
    default:
        return false;
    }
}

} // namespace tds
