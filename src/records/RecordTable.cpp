#include "RecordTable.h"

#include "common/AppError.h"
#include "common/Codepage.h"
#include "common/PlatformFile.h"
#include "common/TextRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QThread>
#include <algorithm>
#include <exception>
#include <sqlite3.h>
#include <unordered_map>

namespace {

constexpr int kBatchSize = 5000;
constexpr int kFetchBlock = 256;
constexpr size_t kCacheLimit = 40000;

QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QString displayName(const QString& path) {
    return QFileInfo(path).fileName();
}

[[noreturn]] void fail(sqlite3* db, int rc, const QString& path, const QString& action) {
    const int code = rc & 0xFF;
    QString reason;
    switch (code) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        reason = QStringLiteral("Dosya geçerli bir veri dosyası değil ya da bozuk.");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        reason = QStringLiteral("Dosya başka bir program tarafından kullanılıyor (kilitli).");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        reason = QStringLiteral("Dosya açılamıyor: salt okunur ya da erişim izni yok.");
        break;
    case SQLITE_FULL:
        reason = QStringLiteral("Diskte yer kalmadı.");
        break;
    case SQLITE_IOERR:
        reason = QStringLiteral("Disk okuma/yazma hatası.");
        break;
    default:
        break;
    }
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw AppError(
        QStringLiteral("\r\n%1: %2\r\n\r\n%3")
            .arg(action, displayName(path), reason.isEmpty() ? detail : reason + u" (" + detail + u')'),
        AppError::Kind::DataFile);
}

struct DbHandle {
    sqlite3* db = nullptr;
    ~DbHandle() {
        if (db) sqlite3_close_v2(db);
    }
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(s); }
};

void bindText(sqlite3_stmt* s, int i, const QString& v) {
    if (v.isEmpty()) {
        sqlite3_bind_null(s, i);
        return;
    }
    // The record outlives the statement's step, so SQLite may read the text in place.
    sqlite3_bind_text16(s, i, v.utf16(), int(v.size() * 2), SQLITE_STATIC);
}

QString columnText(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

LabelRecord readRecord(sqlite3_stmt* s, int first) {
    LabelRecord r;
    r.NM = columnText(s, first);
    r.TN = columnText(s, first + 1);
    r.TN2 = columnText(s, first + 2);
    r.TN3 = columnText(s, first + 3);
    r.TN4 = columnText(s, first + 4);
    if (sqlite3_column_type(s, first + 5) != SQLITE_NULL) {
        if (sqlite3_column_type(s, first + 5) == SQLITE_TEXT) // a value another program stored as text
            r.ADET = TextRules::parseDecimal(columnText(s, first + 5), QLocale::c());
        else
            r.ADET = sqlite3_column_double(s, first + 5);
    }
    r.MENSEI = columnText(s, first + 6);
    return r;
}

// Turkish-aware folding for case-insensitive prefix search.
QString foldCase(const QString& s) {
    static const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    return tr.toUpper(s);
}

} // namespace

struct RecordTable::Store {
    QString path;
    QString table;
    DbHandle h;
    Stmt insert, update, remove, fetch;
    mutable std::unordered_map<qint64, LabelRecord> cache;
    bool inTransaction = false;
    bool replacing = false; // one transaction to the end: no intermediate commits
    int sinceCommit = 0;

    sqlite3* db() const { return h.db; }

    void exec(const char* sql, const QString& action) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db(), sql, nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) fail(db(), rc, path, action);
    }
    void prepare(Stmt& st, const QString& sql, const QString& action) {
        const QByteArray u = sql.toUtf8();
        const int rc =
            sqlite3_prepare_v3(db(), u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st.s, nullptr);
        if (rc != SQLITE_OK) fail(db(), rc, path, action);
    }
};

RecordTable::RecordTable(QObject* parent) : QObject(parent) {}
RecordTable::~RecordTable() = default;

QString RecordTable::createStatement(const QString& fileName) {
    return QStringLiteral(
               "CREATE TABLE %1 (NM VARCHAR(90), TN VARCHAR(90), TN2 VARCHAR(240), TN3 VARCHAR(100), "
               "TN4 VARCHAR(100), ADET NUMERIC, MENSEI VARCHAR(40));")
        .arg(quoteIdent(fileName));
}

QStringList RecordTable::companionFiles(const QString& path) {
    return {path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")};
}

namespace {

// Makes a complete data file under a temporary name beside `path` and
// returns that name. Throws AppError; leaves nothing behind on failure.
QString buildDataFile(const QString& path) {
    const QString action = QStringLiteral("Veri dosyası oluşturulamadı");
    QString temp;
    for (int i = 0; temp.isEmpty() || QFileInfo::exists(temp); ++i)
        temp = path + QStringLiteral(".yeni-%1-%2").arg(QCoreApplication::applicationPid()).arg(i);
    const auto removeTemp = [&] {
        QFile::remove(temp);
        for (const QString& c : RecordTable::companionFiles(temp))
            QFile::remove(c);
    };
    DbHandle h;
    const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(temp));
    int rc = sqlite3_open_v2(native.constData(), &h.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h.db, RecordTable::kBusyTimeoutMs);
        const QByteArray sql =
            "PRAGMA journal_mode=WAL; " + RecordTable::createStatement(QFileInfo(path).fileName()).toUtf8();
        rc = sqlite3_exec(h.db, sql.constData(), nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(h.db ? sqlite3_errmsg(h.db) : sqlite3_errstr(rc));
        sqlite3_close_v2(h.db);
        h.db = nullptr;
        removeTemp();
        throw AppError(QStringLiteral("\r\n%1: %2\r\n\r\n%3").arg(action, displayName(path), msg),
                       AppError::Kind::DataFile);
    }
    sqlite3_close_v2(h.db); // the last connection folds the WAL back into the file
    h.db = nullptr;
    return temp;
}

} // namespace

void RecordTable::createDataFile(const QString& path) {
    const QString action = QStringLiteral("Veri dosyası oluşturulamadı");
    if (QFileInfo::exists(path))
        throw AppError(QStringLiteral("\r\n%1: %2\r\n\r\nDosya zaten var.").arg(action, displayName(path)),
                       AppError::Kind::DataFile);
    const QString temp = buildDataFile(path);
    // A rename that never replaces: another file of that name wins.
    if (!PlatformFile::renameNoReplace(temp, path)) {
        QFile::remove(temp);
        throw AppError(QStringLiteral("\r\n%1: %2\r\n\r\nDosya zaten var.").arg(action, displayName(path)),
                       AppError::Kind::DataFile);
    }
}

void RecordTable::createDataFileIfMissing(const QString& path) {
    const auto whole = [&] {
        const QFileInfo info(path);
        return info.exists() && !(info.isFile() && info.size() == 0);
    };
    if (whole()) return;
    // Runs starting together take turns here, so an empty file is only ever
    // replaced by the one run that found it empty.
    QLockFile lock(path + QStringLiteral(".olustur.lock"));
    lock.setStaleLockTime(30000);
    // Short steps: QLockFile's own wait doubles up to seconds between tries.
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock(0) && waited.elapsed() < RecordTable::kBusyTimeoutMs)
        QThread::msleep(20);
    if (!lock.isLocked())
        throw AppError(QStringLiteral("\r\nVeri dosyası oluşturulamadı: %1\r\n\r\nBaşka bir program dosyayı "
                                      "oluşturuyor; bir süre sonra yeniden deneyin.")
                           .arg(displayName(path)),
                       AppError::Kind::DataFile);
    if (whole()) return; // another run made it meanwhile
    const QString temp = buildDataFile(path);
    // An empty file of that name is no data file (a copy cut short, an older crash).
    if (QFileInfo::exists(path)) QFile::remove(path);
    if (!PlatformFile::renameNoReplace(temp, path)) {
        QFile::remove(temp);
        if (!whole())
            throw AppError(QStringLiteral("\r\nVeri dosyası oluşturulamadı: %1").arg(displayName(path)),
                           AppError::Kind::DataFile);
    }
}

void RecordTable::open(const QString& path) {
    const QString action = QStringLiteral("Veri dosyası açılamadı");
    if (!QFileInfo(path).isFile())
        throw AppError(QStringLiteral("\r\n%1: %2\r\n\r\nDosya bulunamadı.").arg(action, displayName(path)),
                       AppError::Kind::DataFile);

    auto store = std::make_unique<Store>();
    store->path = path;
    const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(path));
    int rc = sqlite3_open_v2(native.constData(), &store->h.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) fail(store->db(), rc, path, action);
    // A file another program holds is refused soon; once open, writes wait longer.
    sqlite3_busy_timeout(store->db(), 2000);
    if (sqlite3_db_readonly(store->db(), "main") == 1) fail(nullptr, SQLITE_READONLY, path, action);
    if (QFileInfo(path).size() == 0)
        throw AppError(QStringLiteral("\r\n%1: %2\r\n\r\nDosya boş: geçerli bir veri dosyası değil.")
                           .arg(action, displayName(path)),
                       AppError::Kind::DataFile);

    // The file's single table, whatever its name, with the label record columns.
    {
        Stmt st;
        store->prepare(st,
                       QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                      "'sqlite\\_%' ESCAPE '\\'"),
                       action);
        QStringList tables;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
            tables << columnText(st.s, 0);
        if (rc != SQLITE_DONE) fail(store->db(), rc, path, action);
        if (tables.size() != 1)
            throw AppError(
                QStringLiteral("\r\n%1: %2\r\n\r\nDosya geçerli bir veri dosyası değil (%3 tablo içeriyor).")
                    .arg(action, displayName(path))
                    .arg(tables.size()),
                AppError::Kind::DataFile);
        store->table = tables.first();
        Stmt info;
        store->prepare(info, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(store->table)), action);
        QStringList columns;
        while ((rc = sqlite3_step(info.s)) == SQLITE_ROW)
            columns << columnText(info.s, 1).toUpper();
        if (rc != SQLITE_DONE) fail(store->db(), rc, path, action);
        for (const auto& f : kFields)
            if (!columns.contains(QLatin1String(f.name)))
                throw AppError(
                    QStringLiteral("\r\n%1: %2\r\n\r\nDosya geçerli bir veri dosyası değil (%3 alanı yok).")
                        .arg(action, displayName(path), QLatin1String(f.name)),
                    AppError::Kind::DataFile);
    }
    // Only a file found to be a data file is touched: WAL mode is written into its header.
    store->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", action);
    // A file another program holds locked for writing is refused now, not at the first post.
    rc = sqlite3_exec(store->db(), "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(store->db(), rc, path, action);
    sqlite3_busy_timeout(store->db(), kBusyTimeoutMs);

    const QString t = quoteIdent(store->table);
    const QString cols = QStringLiteral("NM, TN, TN2, TN3, TN4, ADET, MENSEI");
    store->prepare(store->insert, QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?)").arg(t, cols),
                   action);
    store->prepare(
        store->update,
        QStringLiteral("UPDATE %1 SET NM=?, TN=?, TN2=?, TN3=?, TN4=?, ADET=?, MENSEI=? WHERE rowid=?")
            .arg(t),
        action);
    store->prepare(store->remove, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(t), action);
    store->prepare(store->fetch,
                   QStringLiteral("SELECT rowid, %2 FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT %3")
                       .arg(t, cols)
                       .arg(kFetchBlock),
                   action);

    RowIds rowids;
    {
        Stmt st;
        store->prepare(st, QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(t), action);
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
            rowids.push_back(sqlite3_column_int64(st.s, 0));
        if (rc != SQLITE_DONE) fail(store->db(), rc, path, action);
    }

    // Everything checked: switch over.
    m_restructuring = true;
    {
        Stmt dv;
        if (sqlite3_prepare_v2(store->db(), "PRAGMA data_version", -1, &dv.s, nullptr) == SQLITE_OK &&
            sqlite3_step(dv.s) == SQLITE_ROW)
            m_dataVersion = sqlite3_column_int64(dv.s, 0);
    }
    Q_EMIT aboutToReset();
    m_store = std::move(store);
    m_path = path;
    m_rowids = std::move(rowids);
    m_uncommitted.clear();
    m_state = State::Browse;
    m_modified = false;
    m_cur = m_rowids.empty() ? -1 : 0;
    m_eof = m_rowids.empty();
    loadCurrent();
    Q_EMIT resetDone();
    m_restructuring = false;
    if (!m_quiet) Q_EMIT stateChanged();
    Q_EMIT afterOpen();
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}

void RecordTable::close() {
    if (!m_store) return;
    m_restructuring = true;
    Q_EMIT aboutToReset();
    if (m_store->inTransaction) commitBatch();
    m_store.reset();
    m_rowids.clear();
    m_state = State::Inactive;
    m_cur = -1;
    m_buf = LabelRecord();
    Q_EMIT resetDone();
    m_restructuring = false;
    if (!m_quiet) Q_EMIT stateChanged();
}

bool RecordTable::isOpen() const {
    return m_store != nullptr;
}
QString RecordTable::fileName() const {
    return QFileInfo(m_path).fileName();
}

void RecordTable::requireOpen() const {
    if (!m_store) throw AppError(QStringLiteral("\r\nAçık veri dosyası yok."));
}

LabelRecord RecordTable::fetch(int row) const {
    const qint64 id = m_rowids.at(size_t(row));
    auto& cache = m_store->cache;
    if (auto it = cache.find(id); it != cache.end()) return it->second;
    if (cache.size() > kCacheLimit) cache.clear();
    sqlite3_stmt* s = m_store->fetch.s;
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, id);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        cache[sqlite3_column_int64(s, 0)] = readRecord(s, 1);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) fail(m_store->db(), rc, m_path, QStringLiteral("Veri dosyası okunamadı"));
    if (auto it = cache.find(id); it != cache.end()) return it->second;
    return LabelRecord(); // removed behind our back by another program
}

LabelRecord RecordTable::rowAt(int row) const {
    if (m_state != State::Browse && row == m_cur) return m_buf;
    if (!m_store || row < 0 || row >= recordCount()) return LabelRecord();
    return fetch(row);
}

void RecordTable::loadCurrent() {
    m_buf = (m_cur >= 0 && m_cur < recordCount()) ? fetch(m_cur) : LabelRecord();
    m_shown = m_buf;
    m_modified = false;
}

// --- other programs on the same file ---------------------------------------

qint64 RecordTable::dataVersion() const {
    Stmt st;
    if (sqlite3_prepare_v2(m_store->db(), "PRAGMA data_version", -1, &st.s, nullptr) != SQLITE_OK) return 0;
    return sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
}

bool RecordTable::changedOutside() const {
    return m_store && dataVersion() != m_dataVersion;
}

bool RecordTable::reloadIfChangedOutside() {
    if (!m_store || m_batchDepth > 0 || m_state != State::Browse || !changedOutside()) return false;
    reloadRows();
    return true;
}

void RecordTable::reloadRows() {
    const QString action = QStringLiteral("Veri dosyası okunamadı");
    m_dataVersion = dataVersion();
    RowIds rowids;
    {
        Stmt st;
        m_store->prepare(
            st, QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoteIdent(m_store->table)),
            action);
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
            rowids.push_back(sqlite3_column_int64(st.s, 0));
        if (rc != SQLITE_DONE) fail(m_store->db(), rc, m_path, action);
    }
    // The current record stays current where it still exists.
    const qint64 currentId =
        m_state == State::Browse && m_cur >= 0 && m_cur < recordCount() ? m_rowids.at(size_t(m_cur)) : -1;
    m_restructuring = true;
    Q_EMIT aboutToReset();
    m_rowids = std::move(rowids);
    m_store->cache.clear();
    if (m_state == State::Browse) {
        const std::ptrdiff_t found = m_rowids.indexOf(currentId);
        m_cur = found >= 0 ? int(found) : std::min(std::max(m_cur, 0), recordCount() - 1);
        m_eof = recordCount() == 0;
        loadCurrent();
    }
    Q_EMIT resetDone();
    m_restructuring = false;
    Q_EMIT afterOpen();
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}

bool RecordTable::storedRecordUnchanged() {
    if (!changedOutside()) return true;
    if (m_cur < 0 || m_cur >= recordCount()) return false;
    Stmt st;
    m_store->prepare(st,
                     QStringLiteral("SELECT NM, TN, TN2, TN3, TN4, ADET, MENSEI FROM %1 WHERE rowid=?")
                         .arg(quoteIdent(m_store->table)),
                     QStringLiteral("Veri dosyası okunamadı"));
    sqlite3_bind_int64(st.s, 1, m_rowids.at(size_t(m_cur)));
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) fail(m_store->db(), rc, m_path, QStringLiteral("Veri dosyası okunamadı"));
    return readRecord(st.s, 0) == m_shown;
}

void RecordTable::setState(State s) {
    if (m_state == s) return;
    m_state = s;
    if (!m_quiet) Q_EMIT stateChanged();
}

void RecordTable::append() {
    requireOpen();
    checkBrowseMode();
    m_savedCur = m_cur;
    const int row = recordCount();
    m_restructuring = true;
    if (!m_quiet) Q_EMIT rowsAboutToBeInserted(row, row);
    m_cur = row;
    m_buf = LabelRecord();
    m_modified = false;
    m_eof = false;
    m_state = State::Insert;
    if (!m_quiet) Q_EMIT rowsInserted();
    m_restructuring = false;
    if (!m_quiet) Q_EMIT stateChanged();
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}

void RecordTable::edit() {
    requireOpen();
    if (m_state == State::Insert || m_state == State::Edit) return;
    if (recordCount() == 0) {
        append();
        return;
    }
    setState(State::Edit);
}

void RecordTable::setField(Field f, const QString& text) {
    if (f == Field::ADET) {
        const QString t = TextRules::trimControl(text);
        setAdet(t.isEmpty() ? std::nullopt : TextRules::parseDecimal(t));
        return;
    }
    requireOpen();
    if (m_state == State::Browse) edit();
    m_buf.text(f) = Codepage::fitToField(text, fieldInfo(f).width);
    m_modified = true;
    if (!m_quiet) Q_EMIT rowChanged(m_cur);
}

void RecordTable::setAdet(std::optional<double> value) {
    requireOpen();
    if (m_state == State::Browse) edit();
    m_buf.ADET = value;
    m_modified = true;
    if (!m_quiet) Q_EMIT rowChanged(m_cur);
}

void RecordTable::storeRecord(const LabelRecord& r) {
    sqlite3_stmt* s = (m_state == State::Insert ? m_store->insert : m_store->update).s;
    sqlite3_reset(s);
    bindText(s, 1, r.NM);
    bindText(s, 2, r.TN);
    bindText(s, 3, r.TN2);
    bindText(s, 4, r.TN3);
    bindText(s, 5, r.TN4);
    if (r.ADET)
        sqlite3_bind_double(s, 6, *r.ADET);
    else
        sqlite3_bind_null(s, 6);
    bindText(s, 7, r.MENSEI);
    if (m_state == State::Edit) sqlite3_bind_int64(s, 8, m_rowids.at(size_t(m_cur)));
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) fail(m_store->db(), rc, m_path, QStringLiteral("Kayıt yazılamadı"));
}

void RecordTable::post() {
    requireOpen();
    if (m_state != State::Insert && m_state != State::Edit) return;
    LabelRecord r = m_buf;
    for (const auto& hook : m_beforePost)
        hook(r);
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        if (f != Field::ADET) r.text(f) = Codepage::fitToField(r.text(f), fieldInfo(f).width);
    }
    // An edit must not land on a record that another program has replaced or
    // removed meanwhile (rowids are reused): it is kept as a new record instead.
    const bool guarded = m_state == State::Edit && !m_store->inTransaction;
    bool conflict = false;
    try {
        if (guarded) {
            m_store->exec("BEGIN IMMEDIATE", QStringLiteral("Kayıt yazılamadı"));
            if (!storedRecordUnchanged()) {
                m_store->exec("ROLLBACK", QStringLiteral("Kayıt yazılamadı"));
                conflict = true;
                reloadRows();
                m_state = State::Insert;
                m_cur = recordCount();
            }
        }
        storeRecord(r);
        if (guarded && !conflict) m_store->exec("COMMIT", QStringLiteral("Kayıt yazılamadı"));
    } catch (...) {
        if (guarded && !sqlite3_get_autocommit(m_store->db()))
            sqlite3_exec(m_store->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        resyncAfterFailure();
        throw;
    }
    qint64 id;
    if (m_state == State::Insert) {
        id = sqlite3_last_insert_rowid(m_store->db());
        if (!m_rowids.empty() && id <= m_rowids.back()) // rowids wrapped: keep the list sorted
            m_cur = int(m_rowids.insert(id));
        else
            m_rowids.push_back(id);
    } else {
        id = m_rowids.at(size_t(m_cur));
    }
    if (m_store->cache.size() < kCacheLimit)
        m_store->cache[id] = r;
    else
        m_store->cache.erase(id);
    m_buf = r;
    m_shown = r;
    m_modified = false;
    m_state = State::Browse;
    m_eof = false;
    if (m_store->inTransaction) {
        if (!m_store->replacing) m_uncommitted.push_back(r); // a replacement is rolled back whole
        if (++m_store->sinceCommit >= kBatchSize && !m_store->replacing) commitBatch();
    }
    if (conflict) {
        m_restructuring = true;
        Q_EMIT aboutToReset();
        Q_EMIT resetDone();
        m_restructuring = false;
    }
    if (!m_quiet) Q_EMIT rowChanged(m_cur);
    if (!m_quiet) Q_EMIT stateChanged();
    Q_EMIT afterPost();
    if (conflict) {
        if (!m_quiet) Q_EMIT currentChanged(m_cur);
        throw AppError(QStringLiteral(
            "\r\nDüzenlediğiniz kayıt bu arada başka bir program tarafından değiştirildi ya da silindi; "
            "onun üzerine yazılmadı.\r\n\r\nDeğişikliğiniz dosyanın sonuna yeni bir kayıt olarak eklendi."));
    }
}

void RecordTable::cancel() {
    if (!m_store) return;
    if (m_state == State::Insert) {
        const int row = m_cur;
        m_restructuring = true;
        if (!m_quiet) Q_EMIT rowsAboutToBeRemoved(row, row);
        m_state = State::Browse;
        m_cur = std::min(m_savedCur, recordCount() - 1);
        if (m_cur < 0 && recordCount() > 0) m_cur = 0;
        loadCurrent();
        m_eof = recordCount() == 0;
        if (!m_quiet) Q_EMIT rowsRemoved();
        m_restructuring = false;
        if (!m_quiet) Q_EMIT stateChanged();
        Q_EMIT afterCancel();
        if (!m_quiet) Q_EMIT currentChanged(m_cur);
    } else if (m_state == State::Edit) {
        m_state = State::Browse;
        loadCurrent();
        if (!m_quiet) Q_EMIT rowChanged(m_cur);
        if (!m_quiet) Q_EMIT stateChanged();
        Q_EMIT afterCancel();
    }
}

void RecordTable::checkBrowseMode() {
    if (m_state != State::Insert && m_state != State::Edit) return;
    if (m_modified)
        post();
    else
        cancel();
}

void RecordTable::remove() {
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit) cancel();
    if (m_cur < 0 || recordCount() == 0) return;
    // Only the record shown goes, never one another program put in its place.
    const bool guarded = !m_store->inTransaction;
    if (guarded) m_store->exec("BEGIN IMMEDIATE", QStringLiteral("Kayıt silinemedi"));
    if (!storedRecordUnchanged()) {
        if (guarded) sqlite3_exec(m_store->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        reloadRows();
        throw AppError(
            QStringLiteral("\r\nSilinecek kayıt bu arada başka bir program tarafından değiştirildi "
                           "ya da silindi; hiçbir kayıt silinmedi.\r\n\r\nListe yenilendi."));
    }
    const qint64 id = m_rowids.at(size_t(m_cur));
    sqlite3_stmt* s = m_store->remove.s;
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, id);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE && guarded) rc = sqlite3_exec(m_store->db(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        if (guarded && !sqlite3_get_autocommit(m_store->db()))
            sqlite3_exec(m_store->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        fail(m_store->db(), rc, m_path, QStringLiteral("Kayıt silinemedi"));
    }
    const int row = m_cur;
    m_restructuring = true;
    if (!m_quiet) Q_EMIT rowsAboutToBeRemoved(row, row);
    m_rowids.erase(size_t(row));
    m_store->cache.erase(id);
    if (m_cur >= recordCount()) m_cur = recordCount() - 1;
    m_eof = recordCount() == 0;
    loadCurrent();
    if (!m_quiet) Q_EMIT rowsRemoved();
    m_restructuring = false;
    Q_EMIT afterDelete();
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}

void RecordTable::removeAll() {
    requireOpen();
    if (m_state == State::Insert || m_state == State::Edit) cancel();
    // Every record the file holds now, also those another program added since it was opened.
    const QByteArray sql = "DELETE FROM " + quoteIdent(m_store->table).toUtf8();
    m_store->exec(sql.constData(), QStringLiteral("Kayıtlar silinemedi"));
    m_restructuring = true;
    Q_EMIT aboutToReset();
    m_rowids.clear();
    m_store->cache.clear();
    m_cur = -1;
    m_eof = true;
    loadCurrent();
    Q_EMIT resetDone();
    m_restructuring = false;
    Q_EMIT afterDelete();
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}

void RecordTable::appendWithValues(const QStringList& values) {
    append();
    for (int i = 0; i < values.size() && i < kFieldCount; ++i)
        setField(static_cast<Field>(i), values[i]);
    post();
}

void RecordTable::first() {
    requireOpen();
    checkBrowseMode();
    m_cur = recordCount() > 0 ? 0 : -1;
    m_eof = recordCount() == 0;
    loadCurrent();
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}

void RecordTable::last() {
    requireOpen();
    checkBrowseMode();
    m_cur = recordCount() - 1;
    m_eof = recordCount() == 0;
    loadCurrent();
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}

void RecordTable::next() {
    requireOpen();
    checkBrowseMode();
    if (m_cur + 1 < recordCount()) {
        ++m_cur;
        m_eof = false;
        loadCurrent();
        if (!m_quiet) Q_EMIT currentChanged(m_cur);
    } else {
        m_eof = true;
    }
}

void RecordTable::prior() {
    requireOpen();
    checkBrowseMode();
    if (m_cur > 0) {
        --m_cur;
        m_eof = false;
        loadCurrent();
        if (!m_quiet) Q_EMIT currentChanged(m_cur);
    }
}

void RecordTable::moveTo(int row) {
    requireOpen();
    if (m_state != State::Browse && row == m_cur) return;
    checkBrowseMode();
    if (recordCount() == 0) return;
    row = std::clamp(row, 0, recordCount() - 1);
    if (row == m_cur) return;
    m_cur = row;
    m_eof = false;
    loadCurrent();
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}

int RecordTable::findFirst(Field f, const QString& prefix) {
    requireOpen();
    checkBrowseMode();
    const QString needle = foldCase(prefix);
    Stmt st;
    const QString col = QLatin1String(fieldInfo(f).name);
    m_store->prepare(
        st, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(col, quoteIdent(m_store->table)),
        QStringLiteral("Kayıt aranamadı"));
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        QString value;
        if (f == Field::ADET) {
            LabelRecord r;
            r.ADET = sqlite3_column_double(st.s, 1);
            value = r.display(f);
        } else {
            value = columnText(st.s, 1);
        }
        if (foldCase(value).startsWith(needle)) {
            const qint64 id = sqlite3_column_int64(st.s, 0);
            if (const std::ptrdiff_t row = m_rowids.indexOf(id); row >= 0) return int(row);
        }
    }
    if (rc != SQLITE_DONE) fail(m_store->db(), rc, m_path, QStringLiteral("Kayıt aranamadı"));
    return -1;
}

// --- batches -------------------------------------------------------------

RecordTable::Batch::Batch(RecordTable& table, bool quiet)
    : m_table(table), m_startCount(table.recordCount()), m_uncaught(std::uncaught_exceptions()) {
    m_table.beginBatch();
    if (quiet && m_table.m_batchDepth == 1) m_table.m_quiet = true;
}

RecordTable::Batch::~Batch() noexcept(false) {
    if (m_done) return;
    if (std::uncaught_exceptions() > m_uncaught) {
        // Left by an error: keep what was posted before it. The error that
        // ended the batch is already on its way to the user.
        try {
            finish();
        } catch (...) {
        }
        return;
    }
    finish(); // a failed commit is an error like any other
}

void RecordTable::Batch::commit() {
    if (!m_done) finish();
}

int RecordTable::Batch::kept() const {
    return m_table.recordCount() - m_startCount;
}

int RecordTable::Batch::keepPosted() noexcept {
    try {
        commit();
    } catch (...) {
        // What the file refused is not kept; kept() says what is.
    }
    return kept();
}

QString RecordTable::Batch::keptNote(int kept) {
    return kept > 0 ? QStringLiteral("\r\n\r\nHatadan önce eklenen %1 kayıt dosyada kaldı.").arg(kept)
                    : QStringLiteral("\r\n\r\nDosyaya hiç kayıt eklenmedi.");
}

void RecordTable::Batch::finish() {
    m_done = true;
    const auto tellViews = [this] {
        if (!m_table.m_quiet || m_table.m_batchDepth != 0) return;
        // Views were not told about each record: they reload once now.
        m_table.m_quiet = false;
        m_table.m_restructuring = true;
        Q_EMIT m_table.aboutToReset();
        Q_EMIT m_table.resetDone();
        m_table.m_restructuring = false;
        Q_EMIT m_table.stateChanged();
        Q_EMIT m_table.currentChanged(m_table.m_cur);
    };
    try {
        m_table.endBatch();
    } catch (...) {
        tellViews();
        throw;
    }
    tellViews();
}

RecordTable::QuietMoves::QuietMoves(RecordTable& table) : m_table(table), m_wasQuiet(table.m_quiet) {
    m_table.m_quiet = true;
}

RecordTable::QuietMoves::~QuietMoves() {
    m_table.m_quiet = m_wasQuiet;
    if (m_wasQuiet) return;
    Q_EMIT m_table.stateChanged();
    Q_EMIT m_table.currentChanged(m_table.m_cur);
}

int RecordTable::appendRun(const std::function<void(RecordTable&)>& work) {
    const bool outermost = m_batchDepth == 0;
    Batch batch(*this, true);
    try {
        work(*this);
        if (m_state != State::Browse) cancel();
        batch.commit();
    } catch (const AppError& e) {
        cancel();
        const int kept = batch.keepPosted();
        // Inside a replacement nothing is kept: the old records come back.
        if (!outermost) throw;
        throw AppError(e.message() + Batch::keptNote(kept), e.kind());
    } catch (...) {
        cancel();
        batch.keepPosted();
        throw;
    }
    return batch.kept();
}

void RecordTable::replaceAll(const std::function<void(RecordTable&)>& load) {
    requireOpen();
    if (m_batchDepth > 0)
        throw AppError(QStringLiteral("\r\nKayıtlar başka bir işlem sürerken değiştirilemez."));
    cancel();
    const QString action = QStringLiteral("Kayıtlar yazılamadı");
    m_store->exec("BEGIN IMMEDIATE", action);
    m_batchDepth = 1;
    m_store->inTransaction = true;
    m_store->replacing = true;
    m_store->sinceCommit = 0;
    m_uncommitted.clear();
    m_quiet = true;
    const auto done = [this] {
        m_batchDepth = 0;
        m_store->inTransaction = false;
        m_store->replacing = false;
        m_uncommitted.clear();
        m_quiet = false;
    };
    try {
        // Whatever the file holds now, not what it held when it was opened.
        const QByteArray sql = "DELETE FROM " + quoteIdent(m_store->table).toUtf8();
        m_store->exec(sql.constData(), QStringLiteral("Kayıtlar silinemedi"));
        m_rowids.clear();
        m_store->cache.clear();
        m_cur = -1;
        m_eof = true;
        load(*this);
        if (m_state != State::Browse) cancel(); // a half-filled record is not part of the set
        m_store->exec("COMMIT", action);
    } catch (...) {
        if (!sqlite3_get_autocommit(m_store->db()))
            sqlite3_exec(m_store->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        done();
        m_state = State::Browse;
        m_cur = 0;
        reloadRows(); // the old records, as the file still holds them
        first();
        throw;
    }
    done();
    m_restructuring = true;
    Q_EMIT aboutToReset();
    Q_EMIT resetDone();
    m_restructuring = false;
    Q_EMIT stateChanged();
    Q_EMIT afterDelete();
    first();
}

void RecordTable::beginBatch() {
    requireOpen();
    if (m_batchDepth++ > 0) return;
    m_store->exec("BEGIN", QStringLiteral("Kayıt yazılamadı"));
    m_store->inTransaction = true;
    m_store->sinceCommit = 0;
    m_uncommitted.clear();
}

void RecordTable::endBatch() {
    if (m_batchDepth == 0 || --m_batchDepth > 0) return;
    if (m_store && m_store->inTransaction) {
        m_store->inTransaction = false;
        const int rc = sqlite3_exec(m_store->db(), "COMMIT", nullptr, nullptr, nullptr);
        m_uncommitted.clear();
        if (rc != SQLITE_OK) {
            resyncAfterFailure();
            fail(m_store->db(), rc, m_path, QStringLiteral("Kayıtlar yazılamadı"));
        }
    }
}

void RecordTable::commitBatch() {
    const int rc = sqlite3_exec(m_store->db(), "COMMIT; BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        resyncAfterFailure();
        fail(m_store->db(), rc, m_path, QStringLiteral("Kayıtlar yazılamadı"));
    }
    m_store->sinceCommit = 0;
    m_uncommitted.clear();
}

// After a failed write inside a batch SQLite may have rolled the whole
// transaction back. Write the records posted since the last commit again,
// then make the row list match the file whatever happened.
void RecordTable::resyncAfterFailure() {
    if (!m_store) return;
    sqlite3* db = m_store->db();
    // (A replacement is never written again in part: its old records are back.)
    if (m_store->inTransaction && !m_store->replacing && sqlite3_get_autocommit(db)) {
        const QByteArray sql = "INSERT INTO " + quoteIdent(m_store->table).toUtf8() +
                               " (NM, TN, TN2, TN3, TN4, ADET, MENSEI) VALUES (?,?,?,?,?,?,?)";
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        bool ok = true;
        for (const LabelRecord& r : m_uncommitted) {
            sqlite3_stmt* s = m_store->insert.s;
            sqlite3_reset(s);
            bindText(s, 1, r.NM);
            bindText(s, 2, r.TN);
            bindText(s, 3, r.TN2);
            bindText(s, 4, r.TN3);
            bindText(s, 5, r.TN4);
            r.ADET ? sqlite3_bind_double(s, 6, *r.ADET) : sqlite3_bind_null(s, 6);
            bindText(s, 7, r.MENSEI);
            if (sqlite3_step(s) != SQLITE_DONE) {
                ok = false;
                break;
            }
        }
        sqlite3_reset(m_store->insert.s);
        sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        m_uncommitted.clear();
        m_store->sinceCommit = 0;
        if (m_batchDepth > 0 && sqlite3_get_autocommit(db) &&
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            m_store->inTransaction = false;
    }
    RowIds rowids;
    Stmt st;
    const QByteArray sql = "SELECT rowid FROM " + quoteIdent(m_store->table).toUtf8() + " ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st.s, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st.s) == SQLITE_ROW)
        rowids.push_back(sqlite3_column_int64(st.s, 0));
    if (rowids == m_rowids) return;
    m_restructuring = true;
    Q_EMIT aboutToReset();
    m_rowids = std::move(rowids);
    m_store->cache.clear();
    if (m_state == State::Insert) {
        m_cur = recordCount(); // the record that failed stays in the buffer
    } else {
        m_cur = std::min(std::max(m_cur, 0), recordCount() - 1);
        if (m_state == State::Browse) loadCurrent();
    }
    m_eof = recordCount() == 0;
    Q_EMIT resetDone();
    m_restructuring = false;
    if (!m_quiet) Q_EMIT currentChanged(m_cur);
}
