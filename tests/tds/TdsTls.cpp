#include "TdsTls.h"

#include "TdsWire.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <mutex>
#include <string>

namespace tds {

namespace {

std::string lastSslError(const char* what) {
    std::string msg = what;
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        msg += std::string(": ") + buf;
    }
    return msg;
}

struct ServerIdentity {
    SSL_CTX* ctx = nullptr;
    QByteArray pem;
};

// Key, certificate and context, made on first use and kept for the life of the process.
const ServerIdentity& identity() {
    static ServerIdentity id;
    static std::once_flag once;
    std::call_once(once, [] {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* cert = X509_new();
        if (!key || !cert) throw std::runtime_error(lastSslError("cannot make a TLS key"));
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), long(time(nullptr)));
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        if (X509_EXTENSION* san =
                X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1")) {
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        if (!X509_sign(cert, key, EVP_sha256())) throw std::runtime_error(lastSslError("cannot sign"));

        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)
            throw std::runtime_error(lastSslError("cannot set up TLS"));
        // TLS 1.2 as SQL Server 2019 speaks it for TDS 7.x; no session tickets after the handshake,
        // which would arrive after the client already switched framing.
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);

        BIO* mem = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(mem, cert);
        char* data = nullptr;
        const long len = BIO_get_mem_data(mem, &data);
        id.pem = QByteArray(data, int(len));
        BIO_free(mem);
        X509_free(cert);
        EVP_PKEY_free(key);
        id.ctx = ctx;
    });
    return id;
}

} // namespace

QByteArray serverCertificatePem() {
    return identity().pem;
}

TlsLayer::TlsLayer() {
    m_ssl = SSL_new(identity().ctx);
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    if (!m_ssl || !m_in || !m_out) throw ProtocolError(lastSslError("cannot start TLS"));
    BIO_set_mem_eof_return(m_in, -1); // an empty input means "more to come", not end of stream
    SSL_set_bio(m_ssl, m_in, m_out);  // the SSL object owns both from here
    SSL_set_accept_state(m_ssl);
}

TlsLayer::~TlsLayer() {
    SSL_free(m_ssl);
}

QByteArray TlsLayer::drain() {
    QByteArray out;
    char buf[16384];
    int n;
    while ((n = BIO_read(m_out, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

QByteArray TlsLayer::handshake(const QByteArray& in, bool& done) {
    if (!in.isEmpty()) BIO_write(m_in, in.constData(), int(in.size()));
    const int r = SSL_do_handshake(m_ssl);
    done = r == 1;
    if (!done && SSL_get_error(m_ssl, r) != SSL_ERROR_WANT_READ)
        throw ProtocolError(lastSslError("TLS handshake failed"));
    return drain();
}

QByteArray TlsLayer::decrypt(const char* in, int n, bool& closed) {
    closed = false;
    if (n > 0) BIO_write(m_in, in, n);
    QByteArray plain;
    char buf[16384];
    for (;;) {
        const int r = SSL_read(m_ssl, buf, sizeof buf);
        if (r > 0) {
            plain.append(buf, r);
            continue;
        }
        const int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_WANT_READ) return plain;
        if (e == SSL_ERROR_ZERO_RETURN) {
            closed = true;
            return plain;
        }
        throw ProtocolError(lastSslError("TLS read failed"));
    }
}

QByteArray TlsLayer::encrypt(const char* plain, int n) {
    if (n > 0 && SSL_write(m_ssl, plain, n) != n) throw ProtocolError(lastSslError("TLS write failed"));
    return drain();
}

} // namespace tds
