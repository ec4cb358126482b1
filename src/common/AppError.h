#pragma once

#include <QString>
#include <stdexcept>

// An error of the platform (data store, files, SQL client, HTTP) carrying the
// Turkish text the user sees. One handler at each command boundary shows it.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
