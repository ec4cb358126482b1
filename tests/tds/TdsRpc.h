// Client requests: SQL batch text and RPC calls with typed parameters.
#pragma once

#include "TdsWire.h"

#include <QHash>
#include <QStringList>

#include <variant>
#include <vector>

namespace tds {

// A parameter value as SQLite will bind it. Dates arrive as text 'YYYY-MM-DD HH:MM:SS.fff'.
using Value = std::variant<std::monostate, int64_t, double, QString, QByteArray>;

struct Param {
    QString name; // "@P1", or empty when passed by position
    uint8_t status = 0; // 0x01: output
    uint8_t wireType = 0;
    Value value;
    bool isOutput() const { return status & 0x01; }
    bool isText() const;
    // Text sent as VARCHAR/CHAR/TEXT (in a code page) rather than NVARCHAR.
    bool isVarchar() const;
};

// Parameter values by lower-case name ("@p1").
using ParamMap = QHash<QString, Param>;

// Well-known procedure ids that may replace the name.
namespace ProcId {
constexpr uint16_t ExecuteSql = 10, Prepare = 11, Execute = 12, PrepExec = 13, Unprepare = 15;
}

struct RpcCall {
    QString name; // lower-case name; filled from ProcId too
    uint16_t options = 0;
    std::vector<Param> params;
};

// Skips the ALL_HEADERS block that precedes batches and RPCs.
void skipAllHeaders(Reader &r);
QString parseSqlBatch(const QByteArray &payload);
std::vector<RpcCall> parseRpc(const QByteArray &payload);

// "@P1 nvarchar(40),@P2 int OUTPUT" -> {"@P1", "@P2"}
QStringList declaredParamNames(const QString &declarations);

QString valueToDebugString(const Value &v);

} // namespace tds
