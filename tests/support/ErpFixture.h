#pragma once

#include "AppFixture.h"
#include "TdsServer.h"
#include "erp/ErpConnection.h"
#include "erp/ErpSettings.h"

// A program folder whose ERP settings point at a TDS test server on loopback,
// with the password in the (in-memory) credential store.
struct ErpApp : App {
    TdsServer server;
    quint16 port = 0;

    explicit ErpApp(TdsServer::Options o = {}) : App(QByteArray()), server(o) {
        port = server.start();
        ErpSettings s;
        s.server = QStringLiteral("127.0.0.1,%1").arg(port);
        s.db = o.database;
        s.usr = o.user;
        IniFile ini(dir.file("barkod_ayarlar.ini"));
        s.write(ini);
        credentials.secrets.insert(s.credentialKey(), o.password);
    }
    ErpSettings settings() const { return ErpSettings::read(IniFile(dir.file("barkod_ayarlar.ini"))); }
    // A number the server computes, to check lists against.
    int count(const QString& select) {
        ErpConnection c;
        c.open(settings(), QStringLiteral("Gizli*123"));
        return c.run(QString(), [select](ErpSession& s) {
            ErpStatement q = s.statement();
            q.execDirect(select);
            return q.next() ? int(q.integer(0)) : -1;
        });
    }
    // Changes the sample data through the server itself.
    void sql(const QString& statement) {
        ErpConnection c;
        c.open(settings(), QStringLiteral("Gizli*123"));
        c.run(QString(), [statement](ErpSession& s) { s.statement().execDirect(statement); });
    }
};
