#pragma once

#include "ErpSettings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// One ERP window's own connection to the ERP's SQL Server database, opened
// when the window is shown and closed when it closes.
class ErpConnection {
public:
    static constexpr int kLoginTimeoutSeconds = 10;

    ErpConnection();
    ~ErpConnection();
    ErpConnection(const ErpConnection&) = delete;
    ErpConnection& operator=(const ErpConnection&) = delete;

    // Throws AppError with the SQL client's message.
    void open(const ErpSettings& settings, const QString& password);
    void close();
    bool isOpen() const;

    // A forward-only query on this connection. Throws AppError when it is not
    // open (the window's connect failed).
    QSqlQuery query() const;
    // Runs a prepared or plain query; throws AppError with the client's message.
    static void exec(QSqlQuery& q, const QString& what);
    static void prepare(QSqlQuery& q, const QString& sql);

    // s as a T-SQL string literal: in single quotes, quotes inside doubled.
    static QString literal(const QString& s);

private:
    QString m_name;
};
