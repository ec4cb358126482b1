#pragma once

#include "LabelGeometry.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

// One label to print: the record's texts after the line-break rule and the
// pictures it carries (shared, not copied, between rows).
struct LabelRow {
    QString NM, TN, TN2, TN3, TN4;
    QByteArray LOGO, YULogo;
};

// The label rows of a run, in order. A run of a million labels must not hold
// a million rows: rows of records are made when the output asks for them, a
// page at a time, from the record and how many labels it yields. Rows may
// also be given one by one (a small job made by hand).
class LabelRows {
public:
    // The row of a record, by its position in the record table.
    using RowMaker = std::function<LabelRow(int record)>;

    LabelRows() = default;
    explicit LabelRows(RowMaker make);

    // The record yields `count` labels after those added before it.
    void addRecord(int record, qint64 count);
    void push_back(const LabelRow& row);
    void assign(size_t count, const LabelRow& row);

    size_t size() const;
    bool empty() const { return size() == 0; }
    LabelRow at(size_t index) const;
    LabelRow operator[](size_t index) const { return at(index); }
    LabelRow front() const { return at(0); }
    // The rows from `first` on, at most `count` of them.
    std::vector<LabelRow> slice(size_t first, size_t count) const;
    // The most rows one slice has held: what output keeps at once.
    size_t largestSlice() const;

    // Walks every label. The row an iterator shows stays valid while the
    // labels go on with the same barcode number and through the next number,
    // so a loop may keep the previous number by reference.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = LabelRow;
        using difference_type = std::ptrdiff_t;
        using pointer = const LabelRow*;
        using reference = const LabelRow&;

        const_iterator() = default;
        reference operator*() const { return m_slot[m_current]; }
        pointer operator->() const { return &m_slot[m_current]; }
        const_iterator& operator++();
        bool operator==(const const_iterator& o) const { return m_index == o.m_index; }

    private:
        friend class LabelRows;
        const_iterator(const LabelRows* rows, size_t index);
        void load();

        const LabelRows* m_rows = nullptr;
        size_t m_index = 0;
        size_t m_entry = 0;
        // Two rows, so that the one of the previous number lives on.
        std::shared_ptr<LabelRow[]> m_slot;
        int m_current = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    struct State;
    State& state();
    size_t entryOf(size_t index) const;
    LabelRow make(size_t entry) const;

    std::shared_ptr<State> m_state;
};

// What one print run hands to the output: the laid-out report and its rows.
struct PrintJob {
    LabelGeometry geometry;
    int barcodeType = 0;
    bool showLogo = false;
    bool showDomesticLogo = false;
    LabelRows rows;

    int pageCount() const;
    // Rows whose barcode cannot be printed, as "number: reason", first ones
    // first: the number is refused, or its symbol is wider than the box at
    // one of the resolutions (dots per mm, 0 for vector output). The labels
    // print with an error mark instead.
    QStringList barcodeFailures(int limit = 10, const QList<double>& dotsPerMm = {0}) const;
};

// The printer setup of a report: kept between runs.
struct ReportSetup {
    QString templatePath; // named at start when the template file exists
    QString printerName;  // empty: the system default printer
    int copies = 1;
    QString paperBin;
};
