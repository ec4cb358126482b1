// velkora-erp-fixture: the TDS test server with the sample ERP database, for trying the
// program without a SQL Server and for cross-checks with other clients.
#include "TdsServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <pthread.h>

static int usage(const char* error) {
    if (error) std::fprintf(stderr, "velkora-erp-fixture: %s\n", error);
    std::fprintf(
        stderr,
        "usage: velkora-erp-fixture [--port N] [--user NAME] [--password TEXT] [--database NAME]\n"
        "                           [--extra-cards N] [--sqlite FILE] [--collation NAME]\n"
        "                           [--encryption not-supported|off|on|required] [--certificate FILE]\n"
        "Serves the sample ERP database over TDS 7.4 on 127.0.0.1 (default port 14330, 0 = any free\n"
        "port) until SIGINT or SIGTERM. --collation sets the database default (Turkish_CI_AS);\n"
        "--certificate writes the server's TLS certificate (PEM) for clients that verify it.\n");
    return error ? 2 : 0;
}

int main(int argc, char** argv) {
    // Block the stop signals before any thread starts so that only sigwait() sees them.
    // A shell starts background jobs with SIGINT ignored; an ignored signal never reaches sigwait().
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    TdsServer::Options options;
    options.port = 14330;
    QString certificateFile;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) return usage(nullptr);
        if (i + 1 >= args.size()) return usage("missing value after an option");
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--port")) {
            const uint port = v.toUInt(&ok);
            ok = ok && port <= 65535;
            options.port = quint16(port);
        } else if (a == QLatin1String("--user")) {
            options.user = v;
        } else if (a == QLatin1String("--password")) {
            options.password = v;
        } else if (a == QLatin1String("--database")) {
            options.database = v;
        } else if (a == QLatin1String("--extra-cards")) {
            options.extraCards = v.toInt(&ok);
            ok = ok && options.extraCards >= 0;
        } else if (a == QLatin1String("--sqlite")) {
            options.sqlitePath = v;
        } else if (a == QLatin1String("--collation")) {
            options.databaseCollation = v;
        } else if (a == QLatin1String("--encryption")) {
            static const QMap<QString, TdsEncryption> kinds = {{"not-supported", TdsEncryption::NotSupported},
                                                               {"off", TdsEncryption::Off},
                                                               {"on", TdsEncryption::On},
                                                               {"required", TdsEncryption::Required}};
            ok = kinds.contains(v);
            options.encryption = kinds.value(v);
        } else if (a == QLatin1String("--certificate")) {
            certificateFile = v;
        } else {
            return usage("unknown option");
        }
        if (!ok) return usage("bad number");
    }

    TdsServer server(options);
    quint16 port = 0;
    try {
        port = server.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velkora-erp-fixture: %s\n", e.what());
        return 1;
    }
    if (!certificateFile.isEmpty()) {
        QFile f(certificateFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(server.certificatePem()) < 0) {
            std::fprintf(stderr, "velkora-erp-fixture: cannot write %s\n", qPrintable(certificateFile));
            return 1;
        }
    }
    std::printf("Listening on 127.0.0.1:%u\n", unsigned(port));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    return 0;
}
