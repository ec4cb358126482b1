#include "ErpPasswords.h"

#include <QEventLoop>
#include <QHash>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Velkora Etiket");

// QtKeychain answers asynchronously; the ERP windows need the password now.
template <class Job> bool runJob(Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a store that hangs counts as none
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

class KeychainStore : public CredentialStore {
public:
    std::optional<QString> read(const QString& key) override {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        if (!runJob(job)) return std::nullopt;
        return job.textData();
    }
    bool write(const QString& key, const QString& secret) override {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(secret);
        return runJob(job);
    }
    void remove(const QString& key) override {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        runJob(job);
    }
};

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::system() {
    return std::make_unique<KeychainStore>();
}

ErpPasswords::ErpPasswords(std::unique_ptr<CredentialStore> store)
    : m_owned(std::move(store)), m_store(m_owned.get()) {}

std::optional<QString> ErpPasswords::find(const QString& key) {
    if (auto it = m_session.constFind(key); it != m_session.constEnd()) return *it;
    if (m_store) return m_store->read(key);
    return std::nullopt;
}

bool ErpPasswords::keep(const QString& key, const QString& secret) {
    m_session.insert(key, secret);
    return m_store && m_store->write(key, secret);
}
