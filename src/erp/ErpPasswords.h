#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

// Where an ERP password may live: the operating system's credential store
// (Windows Credential Manager, the Secret Service on Linux). Never the ini file.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when no store can be reached.
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& key) = 0;

    // The system's store, through QtKeychain, with no clear-text fallback.
    static std::unique_ptr<CredentialStore> system();
};

// The passwords of this run: from the store, or, where no store can be
// reached, kept in memory until the program ends.
class ErpPasswords {
public:
    explicit ErpPasswords(std::unique_ptr<CredentialStore> store);
    explicit ErpPasswords(CredentialStore& borrowed) : m_store(&borrowed) {}

    std::optional<QString> find(const QString& key);
    // Keeps the password: in the store if it can, else in memory for this
    // run. Returns false when it could only be kept in memory.
    bool keep(const QString& key, const QString& secret);
    // Keeps the password in memory for this run only.
    void keepForSession(const QString& key, const QString& secret) { m_session.insert(key, secret); }

private:
    std::unique_ptr<CredentialStore> m_owned;
    CredentialStore* m_store = nullptr;
    QHash<QString, QString> m_session;
};
