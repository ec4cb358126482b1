// TLS for TDS sessions: OpenSSL on memory BIOs, because the same records first travel inside
// PRELOGIN packets (the handshake) and then straight on the socket.
#pragma once

#include <QByteArray>

typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace tds {

// The server's certificate (PEM): self-signed for localhost and 127.0.0.1, made once per process.
QByteArray serverCertificatePem();

// The server end of one TLS session. Throws ProtocolError when TLS fails.
class TlsLayer {
public:
    TlsLayer();
    ~TlsLayer();
    TlsLayer(const TlsLayer &) = delete;
    TlsLayer &operator=(const TlsLayer &) = delete;

    // Takes the client's handshake records and returns the records to answer with;
    // `done` once the handshake is complete.
    QByteArray handshake(const QByteArray &in, bool &done);
    // Plaintext of the records `in` completes; `closed` when the client ended the session.
    QByteArray decrypt(const char *in, int n, bool &closed);
    QByteArray encrypt(const char *plain, int n);

private:
    QByteArray drain();
    SSL *m_ssl = nullptr;
    BIO *m_in = nullptr;  // records from the client
    BIO *m_out = nullptr; // records for the client
};

} // namespace tds
