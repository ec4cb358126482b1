#include "TdsSession.h"

#include "TdsCatalog.h"
#include "TdsLogin.h"
#include "TdsTls.h"
#include "TsqlRules.h"

#include <sqlite3.h>

namespace tds {

namespace {

namespace Env {
constexpr uint8_t Database = 1, Language = 2, PacketSize = 4, Collation = 7, BeginTran = 8, CommitTran = 9,
                  RollbackTran = 10, ResetAck = 18;
}

const SqlToken* significantAt(const Statement& st, int index) {
    int seen = 0;
    for (const SqlToken& t : st.tokens)
        if (t.significant() && seen++ == index) return &t;
    return nullptr;
}

QString nameOf(const SqlToken& t) {
    if (t.kind == SqlToken::Bracketed || t.kind == SqlToken::Quoted) return t.text.mid(1, t.text.size() - 2);
    return t.text;
}

const QString* textValue(const Value& v) {
    return std::get_if<QString>(&v);
}

std::optional<int> intValue(const Value& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return int(*i);
    if (const auto* d = std::get_if<double>(&v)) return int(*d);
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const int n = s->toInt(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

SqlError missingParameter(const QString& proc, const QString& param) {
    return {201, 16, 4,
            QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not supplied.")
                .arg(proc, param)};
}

} // namespace

Session::Session(int fd, uint16_t spid, const ServerConfig& cfg, StatsSink& stats)
    : m_conn(fd), m_spid(spid), m_cfg(cfg), m_stats(stats) {
    m_info.database = cfg.database;
    m_info.user = cfg.user;
    m_info.spid = spid;
}

Session::~Session() {
    if (m_db) sqlite3_close(m_db);
}

void Session::run() {
    try {
        if (!login()) return;
        m_conn.onMessage = [this](PacketType t) { m_stats.recordMessage(t); };
        Connection::Message m;
        while (m_conn.readMessage(m)) {
            switch (m.type) {
            case PacketType::SqlBatch:
                handleBatch(m);
                break;
            case PacketType::Rpc:
                handleRpc(m);
                break;
            case PacketType::TransactionManager:
                handleTransactionManager(m);
                break;
            case PacketType::Attention: {
                // The reply already went out; the client still waits for the acknowledgement.
                ReplyWriter w(m_conn, m_spid, m_packetSize);
                writeDone(w.out(), Token::Done, DoneStatus::Attention, 0, 0);
                w.finish();
                m_conn.clearAttention();
                break;
            }
            default:
                return; // nothing else is valid after login
            }
        }
    } catch (const ProtocolError&) {
        // A broken or vanished client: just drop the connection.
    }
}

void Session::openDatabase() {
    if (sqlite3_open_v2(m_cfg.sqliteUri.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK)
        throw ProtocolError(std::string("cannot open the database: ") + sqlite3_errmsg(m_db));
    sqlite3_busy_timeout(m_db, 10000);
    // "x" names a column in T-SQL (QUOTED_IDENTIFIER is on for ODBC); SQLite would fall back to a string.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    registerTurkishSql(m_db, &m_info);
    registerCatalogFunctions(m_db);
}

bool Session::negotiateEncryption(const Connection::Message& preLogin, TdsTls& tls) {
    const uint8_t asked = parsePreLogin(preLogin.payload).encryption;
    const bool clientCan = asked != Encryption::NotSupported;
    uint8_t answer = Encryption::NotSupported;
    switch (m_cfg.encryption) {
    case TdsEncryption::NotSupported:
        break;
    case TdsEncryption::Off: // login only, unless the client wants it all
        answer = !clientCan                 ? Encryption::NotSupported
                 : asked == Encryption::Off ? Encryption::Off
                                            : Encryption::On;
        break;
    case TdsEncryption::On:
        answer = clientCan ? Encryption::On : Encryption::NotSupported;
        break;
    case TdsEncryption::Required:
        answer = Encryption::Required;
        break;
    }
    const QByteArray reply = buildPreLoginReply(answer);
    m_conn.sendPacket(PacketType::Reply, PacketStatus::Eom, 1, 0, reply.constData(), int(reply.size()));
    if (answer == Encryption::NotSupported) {
        tls = TdsTls::None;
        return true;
    }
    if (!clientCan) return false; // encryption required, the client cannot: hang up

    // The handshake travels inside PRELOGIN packets, one answer per client flight.
    auto layer = std::make_unique<TlsLayer>();
    for (bool done = false; !done;) {
        Connection::Message m;
        if (!m_conn.readMessage(m) || m.type != PacketType::PreLogin) return false;
        const QByteArray out = layer->handshake(m.payload, done);
        const int chunk = kDefaultPacketSize - kHeaderSize;
        uint8_t id = 1;
        for (int at = 0; at < out.size(); at += chunk) {
            const int n = std::min(chunk, int(out.size()) - at);
            m_conn.sendPacket(PacketType::PreLogin, at + n >= out.size() ? PacketStatus::Eom : 0, id++, 0,
                              out.constData() + at, n);
        }
    }
    tls = answer == Encryption::Off ? TdsTls::LoginOnly : TdsTls::Full;
    m_conn.startTls(std::move(layer), tls == TdsTls::Full);
    return true;
}

bool Session::login() {
    Connection::Message m;
    if (!m_conn.readMessage(m) || m.type != PacketType::PreLogin) return false;
    TdsTls tls = TdsTls::None;
    if (!negotiateEncryption(m, tls)) return false;

    if (!m_conn.readMessage(m) || m.type != PacketType::Login7) return false;
    if (tls == TdsTls::LoginOnly) m_conn.stopTls(); // the client encrypted the LOGIN7 packet only
    const Login7 login = parseLogin7(m.payload);
    const int requested = int(login.packetSize);
    m_packetSize =
        requested == 0 ? kDefaultPacketSize : std::clamp(requested, kMinPacketSize, kMaxPacketSize);
    if (login.tdsVersion >= 0x72090002 && login.tdsVersion < 0x74000004) m_tdsVersion = login.tdsVersion;

    ReplyWriter w(m_conn, m_spid, kDefaultPacketSize);
    Writer& out = w.out();
    const QString database = login.database.isEmpty() ? m_cfg.database : login.database;
    const bool userOk =
        login.userName.compare(m_cfg.user, Qt::CaseInsensitive) == 0 && login.password == m_cfg.password;
    const bool databaseOk = database.compare(m_cfg.database, Qt::CaseInsensitive) == 0;
    if (!userOk || !databaseOk) {
        if (userOk)
            writeMessage(
                out, true, 4060, 1, 11,
                QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                    .arg(database),
                m_cfg.serverName);
        writeMessage(out, true, 18456, 1, 14,
                     QStringLiteral("Login failed for user '%1'.").arg(login.userName), m_cfg.serverName);
        writeDone(out, Token::Done, DoneStatus::Error, 0, 0);
        w.finish();
        return false;
    }
    openDatabase();

    writeEnvString(out, Env::Database, m_cfg.database, QStringLiteral("master"));
    writeMessage(out, false, 5701, 2, 0,
                 QStringLiteral("Changed database context to '%1'.").arg(m_cfg.database), m_cfg.serverName);
    writeEnvBytes(out, Env::Collation, m_cfg.collation.bytes, QByteArray());
    writeEnvString(out, Env::Language, QStringLiteral("us_english"), QString());
    writeMessage(out, false, 5703, 1, 0, QStringLiteral("Changed language setting to us_english."),
                 m_cfg.serverName);
    writeLoginAck(out, QStringLiteral("Microsoft SQL Server"), m_tdsVersion);
    if (login.wantsFeatureAck()) out.u8(0xAE), out.u8(0xFF); // FEATUREEXTACK: nothing supported
    writeEnvString(out, Env::PacketSize, QString::number(m_packetSize), QString::number(kDefaultPacketSize));
    writeDone(out, Token::Done, DoneStatus::Final, 0, 0);
    m_stats.recordLogin(tls); // before the client can see the login succeed
    w.finish();
    return true;
}

void Session::applyReset(uint8_t status, Reply& reply) {
    if (!(status & (PacketStatus::ResetConnection | PacketStatus::ResetConnectionSkipTran))) return;
    m_nocount = false;
    m_prepared.clear();
    if (!(status & PacketStatus::ResetConnectionSkipTran) && m_trancount > 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_trancount = 0;
    }
    writeEnvBytes(reply.out(), Env::ResetAck, QByteArray(), QByteArray());
}

void Session::endReply(Reply& reply, bool ownDone) {
    Writer& out = reply.out();
    if (reply.writer.cancelled()) {
        m_stats.recordAttention();
        writeDone(out, Token::Done, DoneStatus::Attention, 0, 0);
        m_conn.clearAttention();
    } else if (reply.hasPending()) {
        reply.flushPending(false);
    } else if (ownDone) {
        writeDone(out, Token::Done, DoneStatus::Final, 0, 0);
    }
    reply.writer.finish();
}

namespace {
// Ends the session from inside a request (an injected fault).
struct SessionEnded : ProtocolError {
    using ProtocolError::ProtocolError;
};
} // namespace

void Session::armFault(const QString& sql, Reply& reply) {
    if (reply.fault) return;
    const std::optional<TdsFault> f = m_stats.takeFault(sql);
    if (!f) return;
    reply.faultAfterRows = std::max(0, f->afterRows);
    reply.fault = [this, kind = f->kind, &reply] { meetFault(kind, reply.writer); };
}

void Session::meetFault(TdsFault::Kind kind, ReplyWriter& w) {
    w.flushAll(); // the rows before the fault reach the client
    switch (kind) {
    case TdsFault::Drop:
        m_conn.shutdown();
        throw SessionEnded("fault: connection dropped");
    case TdsFault::BlackHole: {
        // Nothing is answered any more; what arrives is only looked at, to count the client's cancels.
        Connection::Message m;
        if (m_conn.attentionSeen()) m_stats.recordAttention();
        while (m_conn.readMessage(m))
            if (m.type == PacketType::Attention) m_stats.recordAttention();
        m_stats.waitForStop();
        throw SessionEnded("fault: black hole");
    }
    case TdsFault::Busy: {
        // Silent, but listening: only an ATTENTION ends the request.
        if (!m_conn.attentionSeen()) {
            Connection::Message m;
            if (!m_conn.readMessage(m)) throw SessionEnded("client left a busy session");
            if (m.type != PacketType::Attention) throw ProtocolError("request sent while one is running");
        }
        w.markCancelled(); // endReply() acknowledges with DONE_ATTN
        return;
    }
    case TdsFault::None:
        return;
    }
}

void Session::handleBatch(const Connection::Message& m) {
    const QString sql = parseSqlBatch(m.payload);
    m_stats.recordStatement(sql);
    ReplyWriter w(m_conn, m_spid, m_packetSize);
    Reply reply(w);
    armFault(sql, reply);
    applyReset(m.status, reply);
    runBatchText(sql, {}, reply);
    if (reply.fault) reply.fireFault();
    endReply(reply);
}

void Session::handleRpc(const Connection::Message& m) {
    const std::vector<RpcCall> calls = parseRpc(m.payload);
    ReplyWriter w(m_conn, m_spid, m_packetSize);
    Reply reply(w);
    applyReset(m.status, reply);
    for (size_t i = 0; i < calls.size() && !w.cancelled(); ++i) {
        m_stats.recordRpc(calls[i].name);
        callProcedure(calls[i], reply, i + 1 == calls.size(), false);
    }
    if (reply.fault) reply.fireFault();
    endReply(reply, calls.empty());
}

void Session::handleTransactionManager(const Connection::Message& m) {
    Reader r(m.payload);
    skipAllHeaders(r);
    const uint16_t request = r.u16();
    ReplyWriter w(m_conn, m_spid, m_packetSize);
    Reply reply(w);
    const QByteArray descriptor("\x01\x00\x00\x00\x00\x00\x00\x00", 8);
    switch (request) {
    case 5: // begin
        if (m_trancount++ == 0) sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        writeEnvBytes(reply.out(), Env::BeginTran, descriptor, QByteArray());
        break;
    case 7: // commit
    case 8: // rollback
        if (m_trancount > 0)
            sqlite3_exec(m_db, request == 7 ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        m_trancount = 0;
        writeEnvBytes(reply.out(), request == 7 ? Env::CommitTran : Env::RollbackTran, QByteArray(),
                      descriptor);
        break;
    default:
        reply.error({50000, 16, 1, QStringLiteral("Unsupported transaction manager request.")},
                    m_cfg.serverName);
        reply.pendDone(DoneStatus::Error, 0, 0);
    }
    endReply(reply);
}

TranslateContext Session::context() const {
    TranslateContext ctx;
    ctx.database = m_cfg.database;
    ctx.user = m_cfg.user;
    ctx.spid = m_spid;
    ctx.trancount = m_trancount;
    ctx.collation = m_cfg.collation;
    return ctx;
}

bool Session::fail(Reply& reply, const SqlError& e, uint16_t curCmd) {
    reply.error(e, m_cfg.serverName);
    reply.pendDone(DoneStatus::Error, curCmd, 0);
    return false;
}

bool Session::runBatchText(const QString& sql, const ParamMap& params, Reply& reply) {
    const std::vector<Statement> statements = splitBatch(sql);
    // SQL Server parses the whole batch first: a syntax error anywhere runs nothing.
    for (const Statement& st : statements)
        if (const std::optional<SqlError> e = checkSyntax(st)) return fail(reply, *e);
    for (const Statement& st : statements) {
        if (!runStatement(st, params, reply)) return false;
    }
    return true;
}

bool Session::runStatement(const Statement& st, const ParamMap& params, Reply& reply) {
    switch (st.kind) {
    case StatementKind::Set: {
        const SqlToken* option = significantAt(st, 1);
        const SqlToken* value = significantAt(st, 2);
        if (option && value && option->text.compare(QLatin1String("NOCOUNT"), Qt::CaseInsensitive) == 0)
            m_nocount = value->text.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
        return true; // other options do not change what this server does
    }
    case StatementKind::Use:
        return runUse(st, reply);
    case StatementKind::Transaction:
        return runTransaction(st, reply);
    case StatementKind::Exec:
        return runExec(st, params, reply);
    default:
        break;
    }
    const uint16_t cmd = curCmdFor(st.kind);
    if (const std::optional<SqlError> e = checkBinding(st)) return fail(reply, *e, cmd);
    const Translation tr = translate(st, context());
    const ExecOutcome o =
        executeStatement(m_db, st, tr, params, reply, false, checkConversions(m_db, st, params));
    if (o.status == ExecOutcome::Cancelled) return false;
    if (o.status == ExecOutcome::Failed) {
        reply.error(o.error, m_cfg.serverName);
        reply.pendDone(DoneStatus::Error | (o.hasColumns ? DoneStatus::Count : 0), cmd, uint64_t(o.rows));
        return false;
    }
    const bool dml = st.kind == StatementKind::Insert || st.kind == StatementKind::Update ||
                     st.kind == StatementKind::Delete;
    const bool counted = !m_nocount && (o.hasColumns || dml);
    reply.pendDone(counted ? DoneStatus::Count : 0, cmd, uint64_t(o.rows));
    return true;
}

bool Session::runUse(const Statement& st, Reply& reply) {
    const SqlToken* t = significantAt(st, 1);
    const QString db = t ? nameOf(*t) : QString();
    if (db.compare(m_cfg.database, Qt::CaseInsensitive) != 0)
        return fail(reply, {911, 16, 1,
                            QStringLiteral(
                                "Database '%1' does not exist. Make sure that the name is entered correctly.")
                                .arg(db)});
    reply.beforeToken();
    writeEnvString(reply.out(), Env::Database, m_cfg.database, m_cfg.database);
    writeMessage(reply.out(), false, 5701, 2, 0,
                 QStringLiteral("Changed database context to '%1'.").arg(m_cfg.database), m_cfg.serverName);
    return true;
}

bool Session::runTransaction(const Statement& st, Reply& reply) {
    if (st.keyword == QLatin1String("BEGIN")) {
        if (m_trancount++ == 0) sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        return true;
    }
    if (st.keyword == QLatin1String("SAVE")) return true;
    const bool commit = st.keyword == QLatin1String("COMMIT");
    if (m_trancount == 0)
        return fail(reply,
                    {commit ? 3902 : 3903, 16, 1,
                     QStringLiteral("The %1 TRANSACTION request has no corresponding BEGIN TRANSACTION.")
                         .arg(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"))});
    if (!commit || --m_trancount == 0) {
        sqlite3_exec(m_db, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        m_trancount = 0;
    }
    return true;
}

bool Session::runExec(const Statement& st, const ParamMap& params, Reply& reply) {
    std::vector<const SqlToken*> toks;
    for (const SqlToken& t : st.tokens)
        if (t.significant()) toks.push_back(&t);
    size_t i = st.keyword == QLatin1String("EXEC") || st.keyword == QLatin1String("EXECUTE") ? 1 : 0;
    if (i + 1 < toks.size() && toks[i]->kind == SqlToken::Variable && toks[i + 1]->text == QLatin1String("="))
        i += 2; // EXEC @status = proc
    RpcCall call;
    while (i < toks.size() && (toks[i]->kind == SqlToken::Word || toks[i]->kind == SqlToken::Bracketed ||
                               toks[i]->text == QLatin1String("."))) {
        call.name += nameOf(*toks[i]);
        ++i;
    }
    call.name = call.name.toLower();
    // Arguments: [@name =] literal | @variable | bare word, separated by commas.
    while (i < toks.size()) {
        Param p;
        if (i + 1 < toks.size() && toks[i]->kind == SqlToken::Variable &&
            toks[i + 1]->text == QLatin1String("=")) {
            p.name = toks[i]->text;
            i += 2;
        }
        bool negative = false;
        for (; i < toks.size() && toks[i]->text != QLatin1String(","); ++i) {
            const SqlToken& t = *toks[i];
            if (t.text == QLatin1String("-")) {
                negative = true;
            } else if (t.kind == SqlToken::Number) {
                bool isInt = false;
                const qlonglong n = t.text.toLongLong(&isInt);
                if (isInt)
                    p.value = int64_t(negative ? -n : n);
                else
                    p.value = (negative ? -1 : 1) * t.text.toDouble();
            } else if (t.kind == SqlToken::String || t.kind == SqlToken::NString) {
                const QString body = t.kind == SqlToken::NString ? t.text.mid(1) : t.text;
                p.value = body.mid(1, body.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            } else if (t.kind == SqlToken::Variable) {
                p.value = params.value(t.text.toLower()).value;
            } else if (t.kind == SqlToken::Word &&
                       t.text.compare(QLatin1String("OUTPUT"), Qt::CaseInsensitive) == 0) {
                p.status = 0x01;
            } else if (t.kind == SqlToken::Word &&
                       t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0) {
                p.value = t.text;
            }
        }
        ++i; // the comma
        call.params.push_back(std::move(p));
    }
    return callProcedure(call, reply, false, true);
}

bool Session::callProcedure(const RpcCall& call, Reply& reply, bool last, bool fromBatch) {
    const QString name = call.name.section(QLatin1Char('.'), -1);
    const std::vector<Param>& ps = call.params;
    const uint8_t outerDone = reply.doneToken;
    reply.doneToken = Token::DoneInProc;
    bool ok = true;
    struct Output {
        uint16_t ordinal;
        QString name;
        std::optional<int32_t> value;
    };
    std::vector<Output> outputs;

    // Values after `first` bound by their own names, or by the declared names in order.
    auto bindValues = [&](size_t first, const QStringList& declared) {
        ParamMap map;
        for (size_t k = first; k < ps.size(); ++k) {
            const QString n = ps[k].name.isEmpty() ? declared.value(int(k - first)) : ps[k].name;
            map.insert(n.toLower(), ps[k]);
        }
        return map;
    };
    auto textAt = [&](size_t k) -> QString {
        const QString* s = k < ps.size() ? textValue(ps[k].value) : nullptr;
        return s ? *s : QString();
    };
    // Runs `sql` when every declared parameter has a value (by position or by name).
    auto runWithValues = [&](const QString& sql, const QString& declaration, const QStringList& declared,
                             size_t first) {
        const ParamMap values = bindValues(first, declared);
        for (const QString& p : declared)
            if (!values.contains(p.toLower()))
                return fail(reply, {8178, 16, 1,
                                    QStringLiteral("The parameterized query '(%1)%2' expects the parameter "
                                                   "'%3', which was not supplied.")
                                        .arg(declaration, sql, p)});
        return runBatchText(sql, values, reply);
    };

    if (name == QLatin1String("sp_executesql")) {
        if (ps.empty() || !textValue(ps[0].value)) {
            ok = fail(reply, missingParameter(name, QStringLiteral("@statement")));
        } else {
            const bool hasDecl = ps.size() > 1 && textValue(ps[1].value) &&
                                 (ps[1].name.isEmpty() ||
                                  ps[1].name.compare(QLatin1String("@params"), Qt::CaseInsensitive) == 0);
            const QString stmt = textAt(0);
            m_stats.recordStatement(stmt);
            armFault(stmt, reply);
            ok = hasDecl ? runWithValues(stmt, textAt(1), declaredParamNames(textAt(1)), 2)
                         : runBatchText(stmt, bindValues(1, {}), reply);
        }
    } else if (name == QLatin1String("sp_prepare") || name == QLatin1String("sp_prepexec")) {
        if (ps.size() < 3 || !textValue(ps[2].value)) {
            ok = fail(reply, missingParameter(name, QStringLiteral("@stmt")));
        } else {
            const Prepared prepared{textAt(2), textAt(1), declaredParamNames(textAt(1))};
            m_stats.recordStatement(prepared.sql);
            armFault(prepared.sql, reply);
            std::optional<int32_t> handle;
            if (name == QLatin1String("sp_prepexec")) {
                ok = runWithValues(prepared.sql, prepared.declaration, prepared.paramNames, 3);
            } else {
                // Describe the result without running it, as the real sp_prepare does.
                const std::vector<Statement> sts = splitBatch(prepared.sql);
                const std::optional<SqlError> syntax = sts.empty() ? std::nullopt : checkSyntax(sts.front());
                if (syntax) {
                    ok = fail(reply, *syntax);
                } else if (!sts.empty() && sts.front().kind == StatementKind::Select) {
                    const ExecOutcome o = executeStatement(
                        m_db, sts.front(), translate(sts.front(), context()), {}, reply, true);
                    if (o.status == ExecOutcome::Failed)
                        ok = fail(reply, o.error);
                    else if (o.hasColumns)
                        reply.pendDone(0, 0, 0);
                }
            }
            if (ok || name == QLatin1String("sp_prepexec")) {
                handle = m_nextHandle++;
                m_prepared.insert(*handle, prepared);
            }
            outputs.push_back({0, ps[0].name, handle});
        }
    } else if (name == QLatin1String("sp_execute")) {
        const std::optional<int> handle = ps.empty() ? std::nullopt : intValue(ps[0].value);
        const auto it = handle ? m_prepared.constFind(*handle) : m_prepared.constEnd();
        if (it == m_prepared.constEnd())
            ok = fail(reply, {8179, 16, 4,
                              QStringLiteral("Could not find prepared statement with handle %1.")
                                  .arg(handle.value_or(0))});
        else {
            armFault(it->sql, reply);
            ok = runWithValues(it->sql, it->declaration, it->paramNames, 1);
        }
    } else if (name == QLatin1String("sp_unprepare")) {
        if (const std::optional<int> handle = ps.empty() ? std::nullopt : intValue(ps[0].value))
            m_prepared.remove(*handle);
    } else if (const std::optional<QString> sql = catalogQuery(name, ps, m_cfg.database)) {
        Statement st;
        st.kind = StatementKind::Select;
        st.text = *sql;
        st.tokens = tokenize(*sql);
        const ExecOutcome o = executeStatement(m_db, st, translate(st, context()), {}, reply);
        if (o.status == ExecOutcome::Failed)
            ok = fail(reply, o.error);
        else if (o.status == ExecOutcome::Ok)
            reply.pendDone(DoneStatus::Count, curCmdFor(st.kind), uint64_t(o.rows));
    } else if (name.startsWith(QLatin1String("sp_cursor"))) {
        ok = fail(reply, {2812, 16, 62,
                          QStringLiteral(
                              "Could not find stored procedure '%1'. The test fixture has no server cursors: "
                              "use QSqlQuery::setForwardOnly(true).")
                              .arg(name)});
    } else {
        ok = fail(reply,
                  {2812, 16, 62, QStringLiteral("Could not find stored procedure '%1'.").arg(call.name)});
    }

    reply.flushPending(true);
    reply.doneToken = outerDone;
    if (reply.writer.cancelled()) return false;
    Writer& out = reply.out();
    writeReturnStatus(out, ok ? 0 : -6);
    for (const Output& o : outputs)
        writeReturnInt(out, o.ordinal, o.name, o.value);
    const uint16_t status =
        (last && !fromBatch ? DoneStatus::Final : DoneStatus::More) | (ok ? 0 : DoneStatus::Error);
    writeDone(out, Token::DoneProc, status, 0, 0);
    reply.writer.flushFull();
    return ok;
}

} // namespace tds
