#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QEventLoop;
class QTcpSocket;
class RecordTable;

// The number page of the document server: GET "<address>?@=<count>" answers
// one number per line, as 8-bit Turkish text.
class NumberService {
public:
    static constexpr int kDefaultTimeoutMs = 15000;
    // Room for a series of well over 100,000 numbers.
    static constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

    explicit NumberService(QString address) : m_address(std::move(address)) {}
    void setTimeout(int ms) { m_timeoutMs = ms; }
    const QString& address() const { return m_address; }

    // The answer's body, or nothing when cancel() stopped the request. Throws
    // AppError with "Hata Oluştu : <address>\r\n<reason>" when the request fails,
    // takes too long, the connection breaks before the whole answer arrived, or
    // the answer is too large or no text. The request goes out exactly once, on
    // a connection of its own: every request may use up a number on the server,
    // so nothing is ever sent again behind the user's back. Events are handled
    // while it waits, so the caller keeps its window from starting another.
    std::optional<QString> get(const QString& count);
    // Stops the waiting get() (or the next one) from an event handled meanwhile.
    void cancel();
    bool cancelled() const { return m_cancelled; }

    // Lines joined with CR LF, trimmed as a whole, split again: empty lines at
    // the ends go, empty lines between numbers stay.
    static QStringList normalise(const QString& body);
    static QString joined(const QStringList& lines); // each line ending with CR LF

    // A signed 64-bit integer in decimal, nothing else.
    static std::optional<qint64> parseInteger(const QString& text);

    // A series answer (normalised lines) as records, in one run of appends:
    // each line, trimmed, that is a number above 0 becomes a record's
    // number; other lines are passed over. Returns the records added. Throws
    // AppError (saying how many records the file kept).
    static int appendSeries(RecordTable& t, const QStringList& lines);

private:
    QString m_address;
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_cancelled = false;
    QTcpSocket* m_socket = nullptr; // while get() waits
    QEventLoop* m_loop = nullptr;
};
