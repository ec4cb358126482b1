#pragma once

#include <QtGlobal>
#include <cstddef>
#include <vector>

// The rowids of a data file's records, ascending and distinct; index = record
// number in the grid. Held as runs of consecutive ids, because a file that is
// only appended to is one run however many records it has, where a plain list
// costs eight bytes a record (over 500 MB for a large text import). Index to
// id and id to index are binary searches over the runs.
class RowIds {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Throws std::out_of_range past the end.
    qint64 at(size_t index) const;
    // Requires !empty().
    qint64 back() const;
    // Adds an id above every id held (a new record, or rows read in rowid
    // order) at the end; any other id goes to its place in order.
    void push_back(qint64 id);
    // Adds an id where it belongs in order and returns its index; an id
    // already held is left as it is.
    size_t insert(qint64 id);
    // Throws std::out_of_range past the end.
    void erase(size_t index);
    // Index of `id`, or -1 when it is not held.
    std::ptrdiff_t indexOf(qint64 id) const;
    void clear();
    // How many runs of consecutive ids: the memory used grows with this.
    size_t runCount() const { return m_runs.size(); }

    // Runs are kept maximal, so equal sequences have equal runs.
    bool operator==(const RowIds&) const = default;

private:
    struct Run {
        qint64 first;
        size_t start; // index of `first`
        bool operator==(const Run&) const = default;
    };

    size_t lengthOf(size_t run) const;
    qint64 lastOf(size_t run) const { return m_runs[run].first + qint64(lengthOf(run) - 1); }
    // The run holding `index` (< size()).
    size_t runAtIndex(size_t index) const;
    // The last run whose first id is not above `id`; -1 when none.
    std::ptrdiff_t runAtOrBefore(qint64 id) const;
    void shiftStarts(size_t fromRun, std::ptrdiff_t by);

    std::vector<Run> m_runs;
    size_t m_size = 0;
};
