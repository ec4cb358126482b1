#pragma once

#include <QString>

class IniFile;

// Where the ERP database lies: section "sql" of barkod_ayarlar.ini. The
// password is not kept there (see ErpPasswords); an old file may still hold
// one in clear under "pass", which is read so that it can be moved away.
struct ErpSettings {
    static constexpr const char* kSection = "sql";
    static constexpr int kDefaultQueryTimeout = 30;

    QString server; // "host", "host,port" or "host\instance"
    QString db;
    QString usr;
    QString driver;     // the ODBC driver's name
    QString legacyPass; // "pass" found in clear in the file
    int queryTimeout = kDefaultQueryTimeout; // seconds a query may take; 0: no limit

    static QString defaultDriver();
    static ErpSettings read(const IniFile& ini);
    // Writes server, db and usr; removes a password left in clear.
    void write(IniFile& ini) const;
    // The key under which the password is kept in the credential store.
    QString credentialKey() const;
    // The ODBC connection string (the password braced so that ; and } are safe).
    QString connectionString(const QString& password) const;
};
