#pragma once

#include "LabelRecord.h"
#include "RowIds.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The record table of the current data file: the only way the program touches
// label records. A data file is one SQLite database holding one table; records
// keep insertion order (rowid). The table keeps the current record and its
// state (browse, insert, edit) and tells listeners about every change.
class RecordTable : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using BeforePostHook = std::function<void(LabelRecord&)>;

    explicit RecordTable(QObject* parent = nullptr);
    ~RecordTable() override;

    // The statement that creates a data file's table, named after the file.
    static QString createStatement(const QString& fileName);
    // Creates a new data file at `path` (which must not exist). Throws AppError.
    static void createDataFile(const QString& path);
    // Creates the data file when there is none (an empty file counts as none).
    // The file is made whole under another name and renamed into place, so a
    // run starting at the same moment finds no file or a complete one; when
    // another run was first, its file stays and is used. Throws AppError.
    static void createDataFileIfMissing(const QString& path);
    // Files the store may leave beside a data file (journal, WAL, shared memory).
    static QStringList companionFiles(const QString& path);

    // Opens a data file. On failure the table keeps the file it had open and
    // throws AppError with a message for the user.
    void open(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    QString fileName() const;
    // How long a statement waits for another program's write to finish.
    static constexpr int kBusyTimeoutMs = 10000;

    State state() const { return m_state; }
    bool isModified() const { return m_modified; }
    int recordCount() const { return int(m_rowids.size()); }
    // Stored records plus the appended row while inserting.
    int rowCount() const { return recordCount() + (m_state == State::Insert ? 1 : 0); }
    // -1 when there is no current record.
    int currentRow() const { return m_cur; }
    bool atEnd() const { return m_eof; }
    const LabelRecord& current() const { return m_buf; }
    QString fieldText(Field f) const { return m_buf.display(f); }
    // What the grid shows for a row: the edit buffer for the current row.
    LabelRecord rowAt(int row) const;

    void append();
    void edit();
    void setField(Field f, const QString& text); // ADET from text in the user's number format
    void setAdet(std::optional<double> value);
    void post();
    void cancel();
    void remove();
    void appendWithValues(const QStringList& values);
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    // Leaves insert or edit state: posts a modified record, drops an untouched one.
    void checkBrowseMode();
    // Deletes every record in one go.
    void removeAll();
    // First row whose field begins with `prefix`, ignoring case; -1 if none.
    int findFirst(Field f, const QString& prefix);

    // Another program (a batch run) may write the same file. True when it
    // committed something since this table last looked.
    bool changedOutside() const;
    // Reads the record list again after such a change, keeping the current
    // record where it still exists. Does nothing while a record is being
    // edited or a batch runs; returns true when it reloaded.
    bool reloadIfChangedOutside();

    // True while rows are being added, removed or reloaded: views must not
    // move the current record then.
    bool isRestructuring() const { return m_restructuring; }

    void addBeforePostHook(BeforePostHook hook) { m_beforePost.push_back(std::move(hook)); }

    // Replaces every record by those `load` appends, in one transaction: the
    // file holds the old records or the new ones, never a mix, whatever stops
    // the load (an error, a full disk, a killed process). Views are told once,
    // at the end. On failure the old records are back and the error is thrown.
    void replaceAll(const std::function<void(RecordTable&)>& load);

    // A long run of appends (an import, a numerator): `work` appends and posts
    // the records in one quiet batch. An error on the way, or a commit the
    // file refuses (a full disk), is thrown again saying how many records the
    // file kept; a half-filled record is dropped. Returns the records added.
    int appendRun(const std::function<void(RecordTable&)>& work);

    // Groups the posts of a long run into transactions for speed. Records are
    // committed every few thousand posts and by commit(), which throws when
    // the file refuses them (a full disk). A batch left by an error commits
    // what was posted before it, so nothing posted before an error is lost;
    // one left without commit() and without an error commits and throws on
    // failure. A quiet batch tells views about the records once, at its end.
    class Batch {
    public:
        explicit Batch(RecordTable& table, bool quiet = false);
        ~Batch() noexcept(false);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        void commit();
        // Records the batch added that are in the file now (after a failed
        // commit: those committed before it).
        int kept() const;
        // After an error: commits what was posted before it, as far as the
        // file takes it, and returns kept().
        int keepPosted() noexcept;
        // The sentence that tells the user how many records an interrupted
        // run left in the file.
        static QString keptNote(int kept);

    private:
        void finish();
        RecordTable& m_table;
        int m_startCount;
        int m_uncaught;
        bool m_done = false;
    };

    // While one lives, moves are not announced one by one: views hear once,
    // at its end, where the current record is. For walks through every record
    // (a print run) that nobody watches step by step.
    class QuietMoves {
    public:
        explicit QuietMoves(RecordTable& table);
        ~QuietMoves();
        QuietMoves(const QuietMoves&) = delete;
        QuietMoves& operator=(const QuietMoves&) = delete;

    private:
        RecordTable& m_table;
        bool m_wasQuiet;
    };

Q_SIGNALS:
    void afterOpen();
    void afterPost();
    void afterDelete();
    void afterCancel();
    void currentChanged(int row);
    void stateChanged();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted();
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved();
    void rowChanged(int row);
    void aboutToReset();
    void resetDone();

private:
    struct Store;

    void requireOpen() const;
    void loadCurrent();
    void setState(State s);
    void storeRecord(const LabelRecord& r);
    void beginBatch();
    void endBatch();
    void commitBatch();
    void resyncAfterFailure();
    LabelRecord fetch(int row) const;
    qint64 dataVersion() const;
    void reloadRows();
    // Before an update or delete: false when the stored record is no longer
    // the one this table showed (another program replaced or removed it).
    bool storedRecordUnchanged();

    std::unique_ptr<Store> m_store;
    QString m_path;
    RowIds m_rowids;
    LabelRecord m_buf;
    LabelRecord m_shown; // the current record as read from the file, before any edit
    qint64 m_dataVersion = 0;
    State m_state = State::Inactive;
    bool m_modified = false;
    int m_cur = -1;
    int m_savedCur = -1;
    bool m_eof = true;
    int m_batchDepth = 0;
    bool m_restructuring = false;
    bool m_quiet = false;
    std::vector<LabelRecord> m_uncommitted;
    std::vector<BeforePostHook> m_beforePost;
};
