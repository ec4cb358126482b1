// Reply tokens and the SQL Server column types the fixture sends.
#pragma once

#include "TdsCollation.h"
#include "TdsWire.h"

#include <optional>
#include <vector>

namespace tds {

namespace Token {
constexpr uint8_t ReturnStatus = 0x79;
constexpr uint8_t ColMetadata = 0x81;
constexpr uint8_t Error = 0xAA;
constexpr uint8_t Info = 0xAB;
constexpr uint8_t ReturnValue = 0xAC;
constexpr uint8_t LoginAck = 0xAD;
constexpr uint8_t Row = 0xD1;
constexpr uint8_t EnvChange = 0xE3;
constexpr uint8_t Done = 0xFD;
constexpr uint8_t DoneProc = 0xFE;
constexpr uint8_t DoneInProc = 0xFF;
}

namespace DoneStatus {
constexpr uint16_t Final = 0x00;
constexpr uint16_t More = 0x01;
constexpr uint16_t Error = 0x02;
constexpr uint16_t Count = 0x10;
constexpr uint16_t Attention = 0x20;
}

// Wire type codes, as they appear in TYPE_INFO.
namespace Type {
constexpr uint8_t Image = 0x22, Text = 0x23, Guid = 0x24, IntN = 0x26, DateN = 0x28, TimeN = 0x29,
                  DateTime2N = 0x2A, DateTimeOffsetN = 0x2B, Int1 = 0x30, Bit = 0x32, Int2 = 0x34,
                  Int4 = 0x38, DateTim4 = 0x3A, Flt4 = 0x3B, Money = 0x3C, DateTime = 0x3D, Flt8 = 0x3E,
                  NText = 0x63, BitN = 0x68, DecimalN = 0x6A, NumericN = 0x6C, FltN = 0x6D, MoneyN = 0x6E,
                  DateTimN = 0x6F, Money4 = 0x7A, Int8 = 0x7F, BigVarBinary = 0xA5, BigVarChar = 0xA7,
                  BigBinary = 0xAD, BigChar = 0xAF, NVarChar = 0xE7, NChar = 0xEF;
}

enum class ColType {
    TinyInt, SmallInt, Int, BigInt, Bit, Real, Float, Decimal,
    VarChar, NVarChar, VarBinary, DateTime, DateTime2, Date
};

inline bool isText(ColType t) {
    return t == ColType::VarChar || t == ColType::NVarChar;
}

struct Column {
    QString name;
    ColType type = ColType::NVarChar;
    int length = 4000; // characters for NVarChar, bytes for VarChar and VarBinary
    uint8_t precision = 18;
    uint8_t scale = 0;
    bool nullable = true;
    Collation collation = turkishCollation(); // of text; VARCHAR goes out in its code page
};

void writeDone(Writer &w, uint8_t token, uint16_t status, uint16_t curCmd, uint64_t rows);
void writeMessage(Writer &w, bool error, int32_t number, uint8_t state, uint8_t severity, const QString &text,
                  const QString &server, const QString &proc = {}, uint32_t line = 1);
void writeEnvString(Writer &w, uint8_t type, const QString &newValue, const QString &oldValue);
void writeEnvBytes(Writer &w, uint8_t type, const QByteArray &newValue, const QByteArray &oldValue);
void writeLoginAck(Writer &w, const QString &progName, uint32_t tdsVersion);
void writeReturnStatus(Writer &w, int32_t value);

void writeTypeInfo(Writer &w, const Column &c);
void writeColMetadata(Writer &w, const std::vector<Column> &cols);
// RETURNVALUE carrying an int output parameter (the prepared handle).
void writeReturnInt(Writer &w, uint16_t ordinal, const QString &name, std::optional<int32_t> value);

// Cell encoders; a null is written by the caller via writeNull.
void writeNull(Writer &w, const Column &c);
void writeInt(Writer &w, const Column &c, int64_t v);
void writeFloat(Writer &w, const Column &c, double v);
void writeDecimal(Writer &w, const Column &c, double v);
void writeText(Writer &w, const Column &c, const QString &v);
void writeBinary(Writer &w, const Column &c, const char *p, int n);
// Text 'YYYY-MM-DD[ HH:MM:SS[.fffffff]]'; false when it is not a date.
bool writeDateTimeText(Writer &w, const Column &c, const char *p, int n);

// Parsed date/time from the text form SQLite keeps.
struct DateTimeParts {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t nanos = 0;
};
bool parseDateTimeText(const char *p, int n, DateTimeParts &out);
QString formatDateTime(const DateTimeParts &t, int fractionDigits = 3);

} // namespace tds
