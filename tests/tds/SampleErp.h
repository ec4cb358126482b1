// The sample ERP database: schema and Turkish data from sample_erp.sql (compiled in),
// plus generated stock for volume runs.
#pragma once

#include <QString>

struct sqlite3;

namespace tds {

// The text of sample_erp.sql.
const char *sampleErpSql();
// Runs the script; the TURKISH_CI collation must already be registered. Throws std::runtime_error.
void loadSampleErp(sqlite3 *db);
// Cards "T0000001"...: name, unit, one EAN-13 barcode (868 prefix) and two prices each.
void fillLargeStock(sqlite3 *db, int cards);
// 12 digits -> the same digits plus the EAN-13 check digit.
QString withEan13CheckDigit(const QString &twelveDigits);

} // namespace tds
