#include "PrintJob.h"

#include "Barcode.h"

#include <algorithm>

struct LabelRows::State {
    RowMaker make;               // none: the rows were given
    std::vector<LabelRow> given; // by their position
    std::vector<int> records;    // one entry per record that yields labels
    std::vector<qint64> ends;    // labels up to the entry's last, counted
    size_t largestSlice = 0;
};

LabelRows::LabelRows(RowMaker make) {
    state().make = std::move(make);
}

LabelRows::State& LabelRows::state() {
    // Copies of a job share their rows until one of them changes.
    if (!m_state)
        m_state = std::make_shared<State>();
    else if (m_state.use_count() > 1)
        m_state = std::make_shared<State>(*m_state);
    return *m_state;
}

void LabelRows::addRecord(int record, qint64 count) {
    if (count <= 0) return;
    State& s = state();
    s.ends.push_back((s.ends.empty() ? 0 : s.ends.back()) + count);
    s.records.push_back(record);
}

void LabelRows::push_back(const LabelRow& row) {
    State& s = state();
    s.given.push_back(row);
    addRecord(int(s.given.size()) - 1, 1);
}

void LabelRows::assign(size_t count, const LabelRow& row) {
    m_state = std::make_shared<State>();
    State& s = state();
    s.given.push_back(row);
    addRecord(0, qint64(count));
}

size_t LabelRows::size() const {
    return m_state && !m_state->ends.empty() ? size_t(m_state->ends.back()) : 0;
}

size_t LabelRows::entryOf(size_t index) const {
    const auto& ends = m_state->ends;
    return size_t(std::upper_bound(ends.begin(), ends.end(), qint64(index)) - ends.begin());
}

LabelRow LabelRows::make(size_t entry) const {
    const State& s = *m_state;
    const int record = s.records[entry];
    return s.make ? s.make(record) : s.given[size_t(record)];
}

LabelRow LabelRows::at(size_t index) const {
    if (index >= size()) return {};
    return make(entryOf(index));
}

std::vector<LabelRow> LabelRows::slice(size_t first, size_t count) const {
    std::vector<LabelRow> out;
    const size_t last = std::min(size(), first + count);
    if (first >= last) return out;
    out.reserve(last - first);
    for (size_t entry = entryOf(first), i = first; i < last; ++entry) {
        const size_t end = std::min(last, size_t(m_state->ends[entry]));
        out.insert(out.end(), end - i, make(entry));
        i = end;
    }
    m_state->largestSlice = std::max(m_state->largestSlice, out.size());
    return out;
}

size_t LabelRows::largestSlice() const {
    return m_state ? m_state->largestSlice : 0;
}

LabelRows::const_iterator::const_iterator(const LabelRows* rows, size_t index)
    : m_rows(rows), m_index(index) {
    if (index >= rows->size()) return;
    m_slot = std::make_shared<LabelRow[]>(2);
    m_entry = rows->entryOf(index);
    m_slot[0] = rows->make(m_entry);
}

LabelRows::const_iterator& LabelRows::const_iterator::operator++() {
    ++m_index;
    if (m_index < m_rows->size() && qint64(m_index) >= m_rows->m_state->ends[m_entry]) {
        ++m_entry;
        load();
    }
    return *this;
}

void LabelRows::const_iterator::load() {
    LabelRow next = m_rows->make(m_entry);
    // A new number goes to the other slot: the previous number's row lives on.
    if (next.NM != m_slot[m_current].NM) m_current ^= 1;
    m_slot[m_current] = std::move(next);
}

int PrintJob::pageCount() const {
    const int per = geometry.labelsPerPage();
    return rows.empty() ? 0 : int((rows.size() + size_t(per) - 1) / size_t(per));
}

QStringList PrintJob::barcodeFailures(int limit, const QList<double>& dotsPerMm) const {
    QStringList out;
    const QString* previous = nullptr;
    for (const LabelRow& row : rows) {
        if (previous && *previous == row.NM) continue; // repeated labels of one record
        previous = &row.NM;
        const Barcode::Pattern p = Barcode::encode(barcodeType, row.NM);
        QString why = p.error;
        for (qsizetype i = 0; why.isEmpty() && i < dotsPerMm.size(); ++i)
            why = geometry.symbolTooWide(p.widthModules, dotsPerMm[i]);
        if (!why.isEmpty()) {
            out << QStringLiteral("%1: %2").arg(row.NM, why);
            if (out.size() >= limit) break;
        }
    }
    return out;
}
