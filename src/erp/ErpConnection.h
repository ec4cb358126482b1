#pragma once

#include "ErpSettings.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

struct ErpLink;
class ErpStatement;

// One ERP call running on a worker thread, as the waiting side sees it.
class ErpCall {
public:
    explicit ErpCall(QString what) : m_what(std::move(what)) {}
    const QString& what() const { return m_what; }
    bool finished() const;
    // Blocks up to ms for the call to end; true when it has.
    bool waitFor(int ms) const;
    // Rows or cards done so far and how many there are (0: unknown).
    int done() const { return m_done.load(std::memory_order_relaxed); }
    int total() const { return m_total.load(std::memory_order_relaxed); }

private:
    friend class ErpConnection;
    friend class ErpSession;
    void finish();

    QString m_what;
    std::atomic<int> m_done{0}, m_total{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_finished = false;
};

// What the calling thread does while a call runs: the windows keep handling
// events and offer "İptal"; without a window the thread simply blocks.
class ErpWait {
public:
    enum class Outcome { Finished, Cancelled, Expired };
    virtual ~ErpWait() = default;
    // Returns Finished once the call has ended, Cancelled when the user asks
    // for it (only when cancellable), Expired when the deadline passes.
    virtual Outcome wait(const ErpCall& call, const QDeadlineTimer& deadline, bool cancellable) = 0;
};

// The worker side of a call: statements on the connection, and the
// cancellation flag that loops over many cards look at between them.
class ErpSession {
public:
    ErpStatement statement();
    bool cancelled() const;
    void progress(int done, int total = -1);

private:
    friend class ErpConnection;
    ErpSession(std::shared_ptr<ErpLink> link, ErpCall& call) : m_link(std::move(link)), m_call(call) {}
    std::shared_ptr<ErpLink> m_link;
    ErpCall& m_call;
};

// One ERP window's own connection to the ERP's SQL Server database, opened
// when the window is shown and closed when it closes. Every call runs on a
// worker thread with a time limit, so that a stalled server or a broken
// network never freezes the window; a call that outlives its limit is
// cancelled on the wire (TDS attention) and reported.
class ErpConnection {
public:
    static constexpr int kLoginTimeoutSeconds = 10;
    // How long a cancelled call may take to give up before the connection is
    // dropped for good.
    static constexpr int kCancelGraceMs = 5000;

    ErpConnection();
    ~ErpConnection();
    ErpConnection(const ErpConnection&) = delete;
    ErpConnection& operator=(const ErpConnection&) = delete;

    // The window's waiting; null: block.
    void setWait(ErpWait* wait) { m_wait = wait; }

    // Throws AppError with the SQL client's message.
    void open(const ErpSettings& settings, const QString& password);
    void close();
    bool isOpen() const;
    int queryTimeoutSeconds() const { return m_queryTimeout; }

    // Runs work(ErpSession&) on a worker thread and returns its result. The
    // work must capture by value only: a call given up on may still be
    // running after this returns. Throws AppError (the work's own, or the
    // time limit, a cancel, a lost connection).
    template <class F>
    auto run(const QString& what, F work) -> std::invoke_result_t<F, ErpSession&> {
        using R = std::invoke_result_t<F, ErpSession&>;
        if constexpr (std::is_void_v<R>) {
            runJob(what, [work = std::move(work)](ErpSession& s) mutable { work(s); });
        } else {
            auto out = std::make_shared<std::optional<R>>();
            runJob(what, [work = std::move(work), out](ErpSession& s) mutable { out->emplace(work(s)); });
            return std::move(**out);
        }
    }

    // s as a Unicode T-SQL string literal: N'…', quotes inside doubled, so that
    // Turkish letters survive a database whose code page is not Turkish.
    static QString literal(const QString& s);

private:
    void runJob(const QString& what, std::function<void(ErpSession&)> job);
    void requireOpen() const;

    std::shared_ptr<ErpLink> m_link;
    ErpWait* m_wait = nullptr;
    int m_queryTimeout = ErpSettings::kDefaultQueryTimeout;
    QString m_lostReason; // why the last connection was dropped
};

// One ODBC statement on the connection, used on the worker thread only.
// Parameters are named (:NAME, as in the query texts); they are bound once,
// so a prepared statement run again with new values is not prepared again.
class ErpStatement {
public:
    ~ErpStatement();
    ErpStatement(ErpStatement&&) noexcept;
    ErpStatement(const ErpStatement&) = delete;

    void execDirect(const QString& sql);
    void prepare(const QString& sql);
    void setValue(const QString& name, const QVariant& value);
    void execute();
    // The next row; false at the end. A result cut short (connection lost,
    // cancel, server error after the last row) throws instead of ending.
    bool next();
    QString text(int column);
    double number(int column);
    qint64 integer(int column);
    QDateTime dateTime(int column);
    void closeCursor();

private:
    friend class ErpSession;
    struct Param;
    ErpStatement(std::shared_ptr<ErpLink> link, void* handle);
    void check(short rc, const QString& what);
    void bindAll();
    bool fetchColumn(int column, short type, void* buffer, long long size, long long* indicator);

    std::shared_ptr<ErpLink> m_link;
    void* m_h = nullptr;
    std::vector<std::unique_ptr<Param>> m_params; // in '?' order
    bool m_bound = false;
    bool m_atEnd = true; // the result has been read to its end
};
