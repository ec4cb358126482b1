#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ErpConnection;
class ErpSession;
class ErpStatement;
class RecordTable;

// One row of the stock list: a stock card with one of its barcodes.
struct StockRow {
    QString STKKOD, STKCINSI, STKBARKOD;
    double FIYAT = 0;
    QString BIRIMI, BIRIMI2, MENSEI;
    bool SECILDI = false;
    int recId = 0;
};

namespace StockList {

enum Order { ByCode = 0, ByName = 1, ByOrigin = 2 };

// The five lines of the stock query for a search text, a barcode position
// (0: all) and a sort order.
QString filterLine(const QString& search, int barcodePosition);
QString orderLine(int order);
QString queryText(const QString& search, int barcodePosition, int order);

// Runs the query and returns the rows in its order; a result cut short is an
// error, never a shorter list. Throws AppError.
std::vector<StockRow> load(ErpConnection& c, const QString& sql);

} // namespace StockList

// Description templates: placeholders filled from a stock row.
namespace DescriptionTemplate {

QStringList placeholders();

// The templates of description lines 1 to 4; an empty one leaves its line alone.
using Templates = std::array<QString, 4>;

struct Values {
    QString stockCode, stockName, origin, unit1, unit2, barcode;
    double price = 0;
};
// Placeholders replaced in their fixed order; "%Barkod" only in template 4
// (index 3).
QString fill(const QString& templ, int index, const Values& v);
// A price as "#,###0.00" in the user's number format.
QString price(double amount);

} // namespace DescriptionTemplate

namespace StockList {

// The ticked rows as label records, in one run of appends: the barcode as
// number, the description lines from the templates, the origin. `progress`
// hears now and then how many rows were looked at. Returns the records added.
// Throws AppError (saying how many records the file kept).
int appendTicked(RecordTable& t, const std::vector<StockRow>& rows, const DescriptionTemplate::Templates& templates,
                 const std::function<void(int)>& progress = {});

} // namespace StockList

// The n-th price of a stock card, by price type (index 0 purchase, 1 sales,
// anything else all prices), on a call's session. The statement is prepared
// once and run again for every card.
class PriceLookup {
public:
    PriceLookup(ErpSession& s, int typeIndex);
    ~PriceLookup();
    static QString sqlByType();
    static QString sqlAll();
    std::optional<double> find(const QString& stockCode, int number);

    // The prices of many cards in one call (nothing where a card has no such
    // price), with progress. Throws AppError.
    static std::vector<std::optional<double>> findAll(ErpConnection& c, const QStringList& codes, int typeIndex,
                                                      int number);

private:
    std::unique_ptr<ErpStatement> m_q;
};

// What a scanned barcode finds: the first card carrying it, and its price.
struct ScanResult {
    enum Outcome { NoBarcode, NoCard, Found };
    Outcome outcome = NoBarcode;
    QString code, name, unit1, unit2, origin;
    std::optional<double> price;

    static QString barcodeQuery(const QString& barcode);
    static QString cardQuery();
    // The three lookups in one call. Throws AppError: a failing query is never
    // taken for a barcode or price that is not there.
    static ScanResult lookup(ErpConnection& c, const QString& barcode, int typeIndex, int number);

    // The label record of a found card: the scanned barcode as number, the
    // description lines from the templates (no price counts as 0), origin
    // "052" written "TR", quantity 1. A record the file refuses is dropped
    // whole. Throws AppError.
    void appendRecord(RecordTable& t, const QString& barcode, const DescriptionTemplate::Templates& templates) const;
};
