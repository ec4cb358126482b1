#pragma once

#include <QString>
#include <stdexcept>

// An error of the platform (data store, files, SQL client, HTTP) carrying the
// Turkish text the user sees. One handler at each command boundary shows it.
class AppError : public std::runtime_error {
public:
    // What failed, for callers that answer differently (a batch run's exit
    // status): a file handed in to be read, or the data file itself.
    enum class Kind { General, Input, DataFile };

    explicit AppError(const QString& message, Kind kind = Kind::General)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    const QString& message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};
