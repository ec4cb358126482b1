#include "TextFile.h"

#include "common/AppError.h"
#include "common/Codepage.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace TextFile {

namespace {

constexpr qint64 kPiece = qint64(1) << 20;

AppError refused(const QString& path, const QString& reason) {
    return AppError(QStringLiteral("\r\nDosya okunamadı: %1\r\n%2").arg(QFileInfo(path).fileName(), reason),
                    AppError::Kind::Input);
}

// UTF-8 as the Unicode standard allows it (no overlong forms, no surrogates,
// nothing above U+10FFFF), one byte at a time so a sequence may span pieces.
class Utf8Check {
public:
    bool feed(uchar b) {
        if (m_need == 0) {
            if (b < 0x80) return true;
            m_multibyte = true;
            m_lo = 0x80;
            m_hi = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                m_need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                m_need = 2;
                if (b == 0xE0) m_lo = 0xA0;
                if (b == 0xED) m_hi = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_need = 3;
                if (b == 0xF0) m_lo = 0x90;
                if (b == 0xF4) m_hi = 0x8F;
            } else {
                return false;
            }
            return true;
        }
        if (b < m_lo || b > m_hi) return false;
        --m_need;
        m_lo = 0x80;
        m_hi = 0xBF;
        return true;
    }
    bool complete() const { return m_need == 0; }
    bool sawMultibyte() const { return m_multibyte; }

private:
    int m_need = 0;
    uchar m_lo = 0x80, m_hi = 0xBF;
    bool m_multibyte = false;
};

using LineFn = std::function<void(const QString&)>;

// Splits the bytes after the byte-order mark into lines and checks them.
class Walker {
public:
    // `emit` null: only check. `trackUtf8`: note whether the bytes are UTF-8
    // without refusing them (a file without a byte-order mark).
    Walker(const QString& path, Encoding encoding, const LineFn* emit, bool trackUtf8)
        : m_path(path), m_encoding(encoding), m_emit(emit),
          m_strictUtf8(encoding == Encoding::Utf8 || encoding == Encoding::Utf8Bom),
          m_checkUtf8(m_strictUtf8 || trackUtf8) {}

    void feed(const uchar* p, qint64 n) {
        if (m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf16Be)
            feedUtf16(p, n);
        else
            feedBytes(p, n);
    }

    void finish() {
        if (m_carry >= 0)
            throw refused(m_path,
                          QStringLiteral("%1. satırda tek kalmış bir bayt var: UTF-16 dosyasının bayt "
                                         "sayısı çift olmalıdır.")
                              .arg(m_line));
        if (m_checkUtf8 && m_utf8Valid && !m_utf8.complete()) badUtf8();
        if (m_inLine) endLine();
    }

    bool isUtf8() const { return m_utf8Valid && m_utf8.sawMultibyte(); }

private:
    void feedBytes(const uchar* p, qint64 n) {
        for (qint64 i = 0; i < n; ++i) {
            const uchar b = p[i];
            if (m_checkUtf8 && m_utf8Valid && !m_utf8.feed(b)) badUtf8();
            unit(b);
        }
    }

    void feedUtf16(const uchar* p, qint64 n) {
        const bool le = m_encoding == Encoding::Utf16Le;
        qint64 i = 0;
        if (m_carry >= 0 && n > 0) {
            const uchar first = uchar(m_carry);
            m_carry = -1;
            unit(le ? char16_t(first | (p[0] << 8)) : char16_t((first << 8) | p[0]));
            i = 1;
        }
        for (; i + 1 < n; i += 2)
            unit(le ? char16_t(p[i] | (p[i + 1] << 8)) : char16_t((p[i] << 8) | p[i + 1]));
        if (i < n) m_carry = p[i];
    }

    // One byte or UTF-16 code unit.
    void unit(char16_t u) {
        if (m_pendingCr) {
            m_pendingCr = false;
            if (u == u'\n') return; // CR LF: one break
        }
        if (u == u'\r' || u == u'\n') {
            endLine();
            m_pendingCr = u == u'\r';
            ++m_line;
            return;
        }
        if (u == 0)
            throw refused(m_path, QStringLiteral("%1. satırda NUL (0) karakteri var: bu bir metin dosyası "
                                                 "değil.")
                                      .arg(m_line));
        m_inLine = true;
        if (!m_emit) return;
        if (m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf16Be) {
            if (m_text.size() < kKeepChars) m_text.append(QChar(u));
        } else if (m_bytes.size() < kKeepChars) {
            m_bytes.append(char(u));
        }
    }

    void endLine() {
        m_inLine = false;
        if (!m_emit) return;
        switch (m_encoding) {
        case Encoding::Windows1254:
            (*m_emit)(Codepage::decode1254(m_bytes));
            break;
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            (*m_emit)(QString::fromUtf8(m_bytes));
            break;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            (*m_emit)(m_text);
            m_text.clear();
            break;
        }
        m_bytes.clear();
    }

    void badUtf8() {
        if (!m_strictUtf8) {
            m_utf8Valid = false; // no byte-order mark: read as Windows-1254
            return;
        }
        throw refused(m_path, m_encoding == Encoding::Utf8Bom
                                  ? QStringLiteral("%1. satır geçerli UTF-8 değil (dosya UTF-8 bayt sırası "
                                                   "işaretiyle başlıyor).")
                                        .arg(m_line)
                                  : QStringLiteral("%1. satır geçerli UTF-8 değil.").arg(m_line));
    }

    const QString& m_path;
    const Encoding m_encoding;
    const LineFn* m_emit;
    const bool m_strictUtf8;
    const bool m_checkUtf8;
    Utf8Check m_utf8;
    bool m_utf8Valid = true;
    qint64 m_line = 1;
    bool m_inLine = false;
    bool m_pendingCr = false;
    int m_carry = -1;
    QByteArray m_bytes;
    QString m_text;
};

void openForReading(QFile& f, const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw refused(path, QStringLiteral("Dosya bulunamadı."));
    // A pipe or a device would block the run or never end.
    if (!info.isFile())
        throw refused(path, QStringLiteral("Düzenli bir dosya değil (klasör, boru ya da aygıt)."));
    if (!f.open(QIODevice::ReadOnly)) {
        const int error = lastSystemError();
        throw refused(path, failureReason(path, f, error));
    }
}

// The next piece of the file; 0 at its end.
qint64 readPiece(QFile& f, const QString& path, char* buffer) {
    const qint64 n = f.read(buffer, kPiece);
    if (n < 0) {
        const int error = lastSystemError();
        throw refused(path, failureReason(path, f, error));
    }
    return n;
}

qint64 bomLength(Encoding e) {
    switch (e) {
    case Encoding::Utf8Bom:
        return 3;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        return 2;
    default:
        return 0;
    }
}

Encoding markOf(const char* p, qint64 n) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) return Encoding::Utf8Bom;
    if (n >= 2 && u[0] == 0xFF && u[1] == 0xFE) return Encoding::Utf16Le;
    if (n >= 2 && u[0] == 0xFE && u[1] == 0xFF) return Encoding::Utf16Be;
    return Encoding::Windows1254; // no mark
}

// Feeds the whole file after its byte-order mark to `walker`. The first
// piece is read by the caller.
void walkRest(QFile& f, const QString& path, char* buffer, qint64 n, qint64 skip, Walker& walker,
              const std::function<void()>& breathe = {}) {
    walker.feed(reinterpret_cast<const uchar*>(buffer) + skip, n - skip);
    while ((n = readPiece(f, path, buffer)) > 0) {
        if (breathe) breathe();
        walker.feed(reinterpret_cast<const uchar*>(buffer), n);
    }
    walker.finish();
}

} // namespace

int lastSystemError() {
#ifdef Q_OS_WIN
    return int(GetLastError());
#else
    return errno;
#endif
}

QString failureReason(const QString& path, const QFileDevice& file, int systemError) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("Dosya bulunamadı.");
    const QString denied = QStringLiteral("Dosyayı okuma izni yok.");
    const QString inUse = QStringLiteral("Dosya başka bir program tarafından kullanılıyor.");
    const QString disk =
        QStringLiteral("Disk okuma hatası: dosya bozuk bir bölgede ya da aygıt yanıt vermiyor.");
    const QString network = QStringLiteral("Ağ üzerindeki dosyaya ulaşılamadı.");
    const QString handles = QStringLiteral("Aynı anda açık dosya sayısının sınırına ulaşıldı.");
    const QString memory = QStringLiteral("Bellek yetersiz.");
#ifdef Q_OS_WIN
    switch (systemError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("Dosya bulunamadı.");
    case ERROR_ACCESS_DENIED:
        return denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return inUse;
    case ERROR_TOO_MANY_OPEN_FILES:
        return handles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return memory;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_IO_DEVICE:
        return disk;
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NET_NAME:
    case ERROR_SEM_TIMEOUT:
        return network;
    default:
        break;
    }
#else
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Dosya bulunamadı.");
    case EACCES:
    case EPERM:
        return denied;
    case EISDIR:
        return QStringLiteral("Bu bir klasör, dosya değil.");
    case EBUSY:
    case ETXTBSY:
        return inUse;
    case EMFILE:
    case ENFILE:
        return handles;
    case ENOMEM:
        return memory;
    case EIO:
        return disk;
    case ENAMETOOLONG:
        return QStringLiteral("Dosya adı çok uzun.");
    case ELOOP:
        return QStringLiteral("Dosya yolunda birbirini gösteren bağlantılar var.");
    case ETIMEDOUT:
    case ESTALE:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return network;
    default:
        break;
    }
#endif
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return denied;
    case QFileDevice::ResourceError:
        return QStringLiteral("Sistem kaynakları yetersiz.");
    case QFileDevice::TimeOutError:
        return QStringLiteral("Dosya zamanında okunamadı (zaman aşımı).");
    case QFileDevice::ReadError:
        return QStringLiteral("Dosya okunurken bir hata oluştu.");
    default:
        break;
    }
    if (!info.isReadable()) return denied;
    return QStringLiteral("Dosya açılamadı.");
}

Encoding scan(const QString& path, const std::function<void()>& breathe) {
    QFile f(path);
    openForReading(f, path);
    const auto buffer = std::make_unique<char[]>(size_t(kPiece));
    const qint64 n = readPiece(f, path, buffer.get());
    const Encoding mark = markOf(buffer.get(), n);
    Walker walker(path, mark, nullptr, mark == Encoding::Windows1254);
    walkRest(f, path, buffer.get(), n, bomLength(mark), walker, breathe);
    if (mark != Encoding::Windows1254) return mark;
    return walker.isUtf8() ? Encoding::Utf8 : Encoding::Windows1254;
}

void forEachLine(const QString& path, Encoding encoding, const std::function<void(const QString&)>& line) {
    QFile f(path);
    openForReading(f, path);
    const auto buffer = std::make_unique<char[]>(size_t(kPiece));
    const qint64 n = readPiece(f, path, buffer.get());
    const Encoding mark = markOf(buffer.get(), n);
    const bool marked =
        encoding == Encoding::Utf8Bom || encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
    if (marked ? mark != encoding : mark != Encoding::Windows1254)
        throw refused(path, QStringLiteral("Dosya okunurken değiştirildi; yeniden deneyin."));
    Walker walker(path, encoding, &line, false);
    walkRest(f, path, buffer.get(), n, bomLength(encoding), walker);
}

} // namespace TextFile
