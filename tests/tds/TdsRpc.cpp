#include "TdsRpc.h"

#include "TdsCollation.h"
#include "TdsTokens.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <optional>

#include <cmath>

namespace tds {

void skipAllHeaders(Reader& r) {
    const int start = r.pos();
    const uint32_t total = r.u32();
    if (total < 4 || total > uint32_t(r.remaining() + 4)) throw ProtocolError("bad ALL_HEADERS length");
    r.seek(start + int(total));
}

QString parseSqlBatch(const QByteArray& payload) {
    Reader r(payload);
    skipAllHeaders(r);
    return r.ucs2(r.remaining() / 2);
}

namespace {

struct TypeInfo {
    uint8_t type = 0;
    uint32_t maxLen = 0;
    uint8_t precision = 0, scale = 0;
    char collation[5] = {};
    bool plp = false;
};

int fixedLength(uint8_t t) {
    switch (t) {
    case 0x1F:
        return 0; // NULL type
    case Type::Int1:
    case Type::Bit:
        return 1;
    case Type::Int2:
        return 2;
    case Type::Int4:
    case Type::DateTim4:
    case Type::Flt4:
    case Type::Money4:
        return 4;
    case Type::Money:
    case Type::DateTime:
    case Type::Flt8:
    case Type::Int8:
        return 8;
    default:
        return -1;
    }
}

bool isCharType(uint8_t t) {
    return t == Type::BigVarChar || t == Type::BigChar || t == Type::NVarChar || t == Type::NChar ||
           t == Type::Text || t == Type::NText || t == 0x27 || t == 0x2F;
}

TypeInfo readTypeInfo(Reader& r) {
    TypeInfo ti;
    ti.type = r.u8();
    const uint8_t t = ti.type;
    if (fixedLength(t) >= 0) {
        ti.maxLen = uint32_t(fixedLength(t));
        return ti;
    }
    switch (t) {
    case Type::DateN:
        return ti;
    case Type::TimeN:
    case Type::DateTime2N:
    case Type::DateTimeOffsetN:
        ti.scale = r.u8();
        return ti;
    case Type::DecimalN:
    case Type::NumericN:
        ti.maxLen = r.u8();
        ti.precision = r.u8();
        ti.scale = r.u8();
        return ti;
    case Type::Guid:
    case Type::IntN:
    case Type::BitN:
    case Type::FltN:
    case Type::MoneyN:
    case Type::DateTimN:
    case 0x25: // legacy varbinary/binary/varchar/char
    case 0x2D:
    case 0x27:
    case 0x2F:
        ti.maxLen = r.u8();
        if (t == 0x27 || t == 0x2F) std::memcpy(ti.collation, r.bytes(5).constData(), 5);
        return ti;
    case Type::BigVarBinary:
    case Type::BigBinary:
    case Type::BigVarChar:
    case Type::BigChar:
    case Type::NVarChar:
    case Type::NChar:
        ti.maxLen = r.u16();
        ti.plp = ti.maxLen == 0xFFFF;
        if (isCharType(t)) std::memcpy(ti.collation, r.bytes(5).constData(), 5);
        return ti;
    case Type::Text:
    case Type::NText:
    case Type::Image:
        ti.maxLen = r.u32();
        if (isCharType(t)) std::memcpy(ti.collation, r.bytes(5).constData(), 5);
        return ti;
    default:
        throw ProtocolError("unsupported parameter type 0x" + QByteArray::number(t, 16).toStdString());
    }
}

// Bytes of a value; nullopt when NULL.
std::optional<QByteArray> readRawValue(Reader& r, const TypeInfo& ti) {
    const uint8_t t = ti.type;
    if (fixedLength(t) >= 0) return t == 0x1F ? std::nullopt : std::optional(r.bytes(fixedLength(t)));
    if (ti.plp) {
        const uint64_t total = r.u64();
        if (total == ~uint64_t(0)) return std::nullopt;
        QByteArray out;
        for (int guard = 0; guard < 1'000'000; ++guard) {
            const uint32_t chunk = r.u32();
            if (chunk == 0) return out;
            out += r.bytes(int(chunk));
        }
        throw ProtocolError("endless PLP value");
    }
    switch (t) {
    case Type::BigVarBinary:
    case Type::BigBinary:
    case Type::BigVarChar:
    case Type::BigChar:
    case Type::NVarChar:
    case Type::NChar: {
        const uint16_t n = r.u16();
        if (n == 0xFFFF) return std::nullopt;
        return r.bytes(n);
    }
    case Type::Text:
    case Type::NText:
    case Type::Image: {
        const uint32_t n = r.u32();
        if (n == 0xFFFFFFFF) return std::nullopt;
        return r.bytes(int(n));
    }
    default: {
        const uint8_t n = r.u8();
        if (n == 0) return std::nullopt;
        return r.bytes(n);
    }
    }
}

int64_t littleEndian(const QByteArray& b, int from, int count, bool isSigned) {
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = v << 8 | uint8_t(b[from + i]);
    if (isSigned && count < 8 && (v >> (count * 8 - 1)) & 1) v |= ~uint64_t(0) << (count * 8);
    return int64_t(v);
}

QString timeText(int64_t units, int scale) {
    int64_t pow10 = 1;
    for (int i = 0; i < scale; ++i)
        pow10 *= 10;
    DateTimeParts t;
    int64_t seconds = units / pow10;
    int64_t frac = units % pow10;
    t.hour = int(seconds / 3600);
    t.minute = int(seconds / 60 % 60);
    t.second = int(seconds % 60);
    for (int i = scale; i < 9; ++i)
        frac *= 10;
    t.nanos = frac;
    return formatDateTime(t).mid(11);
}

QString dateText(int64_t daysSinceYear1, const QString& time) {
    const QDate d = QDate::fromJulianDay(QDate(1, 1, 1).toJulianDay() + daysSinceYear1);
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time;
}

Value convert(const TypeInfo& ti, const QByteArray& b) {
    const int n = int(b.size());
    switch (ti.type) {
    case Type::Int1:
    case Type::Bit:
    case Type::BitN:
        return littleEndian(b, 0, n, false);
    case Type::Int2:
    case Type::Int4:
    case Type::Int8:
    case Type::IntN:
        return littleEndian(b, 0, n, n > 1);
    case Type::Flt4:
    case Type::Flt8:
    case Type::FltN: {
        if (n == 4) {
            float f;
            std::memcpy(&f, b.constData(), 4);
            return double(f);
        }
        double d;
        std::memcpy(&d, b.constData(), 8);
        return d;
    }
    case Type::Money:
    case Type::Money4:
    case Type::MoneyN: {
        int64_t v = n == 4
                        ? littleEndian(b, 0, 4, true)
                        : (littleEndian(b, 0, 4, true) << 32) | (littleEndian(b, 4, 4, false) & 0xFFFFFFFF);
        return double(v) / 10000.0;
    }
    case Type::DecimalN:
    case Type::NumericN: {
        long double mag = 0;
        for (int i = n - 1; i >= 1; --i)
            mag = mag * 256 + uint8_t(b[i]);
        mag /= std::pow(10.0L, ti.scale);
        if (ti.scale == 0 && mag < 9.2e18L) return int64_t(b[0] == 0 ? -mag : mag);
        return double(b[0] == 0 ? -mag : mag);
    }
    case Type::NVarChar:
    case Type::NChar:
    case Type::NText:
        return fromUcs2(b.constData(), n);
    case Type::BigVarChar:
    case Type::BigChar:
    case Type::Text:
    case 0x27:
    case 0x2F:
        return decodeCodePage(b, codePageOf(ti.collation));
    case Type::DateTime:
    case Type::DateTim4:
    case Type::DateTimN: {
        if (n == 4) { // smalldatetime: days and minutes
            const int64_t days = littleEndian(b, 0, 2, false);
            const int64_t minutes = littleEndian(b, 2, 2, false);
            const QDate d = QDate(1900, 1, 1).addDays(days);
            return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + timeText(minutes * 60, 0) +
                   ".000";
        }
        const int64_t days = littleEndian(b, 0, 4, true);
        const int64_t ticks = littleEndian(b, 4, 4, false);
        const int64_t millis = (ticks * 10 + 1) / 3;
        const QDate d = QDate(1900, 1, 1).addDays(days);
        return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + timeText(millis, 3);
    }
    case Type::DateN:
        return dateText(littleEndian(b, 0, 3, false), QString()).trimmed();
    case Type::TimeN:
        return timeText(littleEndian(b, 0, n, false), ti.scale).left(12);
    case Type::DateTime2N:
    case Type::DateTimeOffsetN: {
        const int timeLen = n - 3 - (ti.type == Type::DateTimeOffsetN ? 2 : 0);
        int64_t units = littleEndian(b, 0, timeLen, false);
        int64_t days = littleEndian(b, timeLen, 3, false);
        if (ti.type == Type::DateTimeOffsetN) { // stored as UTC; show local clock time
            int64_t pow10 = 1;
            for (int i = 0; i < ti.scale; ++i)
                pow10 *= 10;
            units += littleEndian(b, timeLen + 3, 2, true) * 60 * pow10;
            const int64_t perDay = 86400 * pow10;
            days += units < 0 ? -1 : units / perDay;
            units = (units % perDay + perDay) % perDay;
        }
        return dateText(days, timeText(units, ti.scale).left(12));
    }
    case Type::Guid: {
        if (n != 16) return b;
        auto hex = [&](int from, int count, bool reversed) {
            QByteArray part = b.mid(from, count);
            if (reversed) std::reverse(part.begin(), part.end());
            return QString::fromLatin1(part.toHex().toUpper());
        };
        return hex(0, 4, true) + '-' + hex(4, 2, true) + '-' + hex(6, 2, true) + '-' + hex(8, 2, false) +
               '-' + hex(10, 6, false);
    }
    default:
        return b; // binary
    }
}

} // namespace

bool Param::isVarchar() const {
    return wireType == Type::BigVarChar || wireType == Type::BigChar || wireType == Type::Text ||
           wireType == 0x27 || wireType == 0x2F;
}

bool Param::isText() const {
    return isVarchar() || wireType == Type::NVarChar || wireType == Type::NChar || wireType == Type::NText;
}

std::vector<RpcCall> parseRpc(const QByteArray& payload) {
    Reader r(payload);
    skipAllHeaders(r);
    std::vector<RpcCall> calls;
    while (!r.atEnd()) {
        RpcCall call;
        const uint16_t nameLen = r.u16();
        if (nameLen == 0xFFFF) {
            switch (r.u16()) {
            case ProcId::ExecuteSql:
                call.name = QStringLiteral("sp_executesql");
                break;
            case ProcId::Prepare:
                call.name = QStringLiteral("sp_prepare");
                break;
            case ProcId::Execute:
                call.name = QStringLiteral("sp_execute");
                break;
            case ProcId::PrepExec:
                call.name = QStringLiteral("sp_prepexec");
                break;
            case ProcId::Unprepare:
                call.name = QStringLiteral("sp_unprepare");
                break;
            case 1:
                call.name = QStringLiteral("sp_cursor");
                break;
            case 2:
                call.name = QStringLiteral("sp_cursoropen");
                break;
            case 3:
                call.name = QStringLiteral("sp_cursorprepare");
                break;
            case 4:
                call.name = QStringLiteral("sp_cursorexecute");
                break;
            case 5:
                call.name = QStringLiteral("sp_cursorprepexec");
                break;
            case 6:
                call.name = QStringLiteral("sp_cursorunprepare");
                break;
            case 7:
                call.name = QStringLiteral("sp_cursorfetch");
                break;
            case 8:
                call.name = QStringLiteral("sp_cursoroption");
                break;
            case 9:
                call.name = QStringLiteral("sp_cursorclose");
                break;
            default:
                call.name = QStringLiteral("sp_procid_unknown");
            }
        } else {
            call.name = r.ucs2(nameLen).toLower();
        }
        call.options = r.u16();
        while (!r.atEnd()) {
            const uint8_t next = uint8_t(payload[r.pos()]);
            if (next == 0xFF || next == 0x80 || next == 0xFE) { // next call in the same request
                r.skip(1);
                break;
            }
            Param p;
            p.name = r.bVarchar();
            p.status = r.u8();
            const TypeInfo ti = readTypeInfo(r);
            p.wireType = ti.type;
            if (auto raw = readRawValue(r, ti)) p.value = convert(ti, *raw);
            call.params.push_back(std::move(p));
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

QStringList declaredParamNames(const QString& declarations) {
    QStringList names;
    int depth = 0;
    QString current;
    auto take = [&] {
        const QString item = current.trimmed();
        if (!item.isEmpty()) names << item.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
        current.clear();
    };
    for (QChar c : declarations) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (c == ',' && depth == 0)
            take();
        else
            current += c;
    }
    take();
    return names;
}

QString valueToDebugString(const Value& v) {
    struct {
        QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
        QString operator()(int64_t i) const { return QString::number(i); }
        QString operator()(double d) const { return QString::number(d, 'g', 15); }
        QString operator()(const QString& s) const { return QLatin1Char('\'') + s + QLatin1Char('\''); }
        QString operator()(const QByteArray& b) const {
            return QStringLiteral("0x") + QString::fromLatin1(b.toHex());
        }
    } visitor;
    return std::visit(visitor, v);
}

} // namespace tds
