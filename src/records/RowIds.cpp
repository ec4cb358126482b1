#include "RowIds.h"

#include <algorithm>
#include <stdexcept>

// Ids may be anywhere in the 64-bit range (negative too): bounds are compared
// as inclusive last ids, never as last + 1, so nothing overflows.

size_t RowIds::lengthOf(size_t run) const {
    const size_t end = run + 1 < m_runs.size() ? m_runs[run + 1].start : m_size;
    return end - m_runs[run].start;
}

size_t RowIds::runAtIndex(size_t index) const {
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                     [](size_t i, const Run& r) { return i < r.start; });
    return size_t(it - m_runs.begin()) - 1;
}

std::ptrdiff_t RowIds::runAtOrBefore(qint64 id) const {
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), id,
                                     [](qint64 v, const Run& r) { return v < r.first; });
    return (it - m_runs.begin()) - 1;
}

void RowIds::shiftStarts(size_t fromRun, std::ptrdiff_t by) {
    for (size_t k = fromRun; k < m_runs.size(); ++k)
        m_runs[k].start = size_t(std::ptrdiff_t(m_runs[k].start) + by);
}

qint64 RowIds::at(size_t index) const {
    if (index >= m_size) throw std::out_of_range("RowIds::at");
    const Run& r = m_runs[runAtIndex(index)];
    return r.first + qint64(index - r.start);
}

qint64 RowIds::back() const {
    return lastOf(m_runs.size() - 1);
}

void RowIds::push_back(qint64 id) {
    if (m_runs.empty()) {
        m_runs.push_back({id, 0});
    } else {
        const qint64 last = back();
        if (id <= last) {
            insert(id);
            return;
        }
        if (id != last + 1) m_runs.push_back({id, m_size});
    }
    ++m_size;
}

size_t RowIds::insert(qint64 id) {
    if (m_runs.empty() || id > back()) {
        push_back(id);
        return m_size - 1;
    }
    const std::ptrdiff_t before = runAtOrBefore(id);
    if (before >= 0 && id <= lastOf(size_t(before)))
        return m_runs[size_t(before)].start + size_t(id - m_runs[size_t(before)].first);
    // `id` falls in the gap between run `before` (maybe none) and the next one.
    const size_t next = size_t(before + 1);
    const size_t index = m_runs[next].start;
    const bool joinsBefore = before >= 0 && id == lastOf(size_t(before)) + 1;
    const bool joinsNext = id + 1 == m_runs[next].first;
    if (joinsBefore && joinsNext) {
        m_runs.erase(m_runs.begin() + std::ptrdiff_t(next));
        shiftStarts(next, 1);
    } else if (joinsBefore) {
        shiftStarts(next, 1);
    } else if (joinsNext) {
        m_runs[next].first = id;
        shiftStarts(next + 1, 1);
    } else {
        m_runs.insert(m_runs.begin() + std::ptrdiff_t(next), Run{id, index});
        shiftStarts(next + 1, 1);
    }
    ++m_size;
    return index;
}

void RowIds::erase(size_t index) {
    if (index >= m_size) throw std::out_of_range("RowIds::erase");
    const size_t k = runAtIndex(index);
    const size_t offset = index - m_runs[k].start;
    const size_t length = lengthOf(k);
    if (length == 1) {
        m_runs.erase(m_runs.begin() + std::ptrdiff_t(k));
        shiftStarts(k, -1);
    } else if (offset == 0) {
        ++m_runs[k].first; // the next id takes this index
        shiftStarts(k + 1, -1);
    } else if (offset + 1 == length) {
        shiftStarts(k + 1, -1);
    } else { // split: the ids after the erased one start a run at its index
        m_runs.insert(m_runs.begin() + std::ptrdiff_t(k + 1),
                      Run{m_runs[k].first + qint64(offset) + 1, index});
        shiftStarts(k + 2, -1);
    }
    --m_size;
}

std::ptrdiff_t RowIds::indexOf(qint64 id) const {
    const std::ptrdiff_t k = runAtOrBefore(id);
    if (k < 0 || id > lastOf(size_t(k))) return -1;
    const Run& r = m_runs[size_t(k)];
    return std::ptrdiff_t(r.start + size_t(id - r.first));
}

void RowIds::clear() {
    m_runs = {}; // gives the memory back, not only the contents
    m_size = 0;
}
