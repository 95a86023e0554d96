#include "platform/Secrets.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/UnreadFiles.h"

namespace tw {

namespace {

constexpr char kPrefix[] = "dpapi:";
constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr size_t kMacBytes = crypto_secretbox_MACBYTES;

std::mutex s_mutex;
QString s_keyFile;

// A key held in memory only as long as needed, wiped afterwards.
struct MasterKey {
    std::array<unsigned char, kKeyBytes> bytes {};
    bool valid = false;
    ~MasterKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool sodiumReady()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString keyPath()
{
    if (!s_keyFile.isEmpty())
        return s_keyFile;
    return QDir(Settings::folder()).filePath(QStringLiteral("Writer.key"));
}

// Reads exactly kKeyBytes from an existing key file. Tightens the mode to
// owner-only when it was opened up.
bool readKey(const QByteArray& path, MasterKey& key)
{
    const QString shown = QFile::decodeName(path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT)
            noteFileRead(shown, false, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(kKeyBytes);
    if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)) && st.st_uid == ::geteuid())
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    size_t got = 0;
    int readError = 0;
    while (ok && got < kKeyBytes) {
        const ssize_t n = ::read(fd, key.bytes.data() + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            readError = n < 0 ? errno : EIO;
        } else {
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    // A key the disk would not give is claimed (and said): nothing may replace
    // it, or the secrets sealed under it would be gone for good.
    if (readError)
        noteFileRead(shown, false, QString::fromLocal8Bit(std::strerror(readError)));
    else if (ok)
        noteFileRead(shown, true);
    key.valid = ok;
    return ok;
}

bool writeAll(int fd, const unsigned char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Makes a new key file without ever replacing one that another process made
// meanwhile: the key goes to a private temporary file (mode 0600) that is then
// linked to the final name, which fails when that name exists.
bool createKey(const QString& path, MasterKey& key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray finalName = QFile::encodeName(path);
    QByteArray tmpl = finalName + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    MasterKey fresh;
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    bool ok = writeAll(fd, fresh.bytes.data(), fresh.bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    bool linked = false;
    if (ok)
        linked = ::link(tmpl.constData(), finalName.constData()) == 0;
    ::unlink(tmpl.constData());
    if (linked) {
        // The new name reaches the disk with its folder.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        key.bytes = fresh.bytes;
        key.valid = true;
        return true;
    }
    // Lost a race with another process, or the folder refuses hard links:
    // whatever key is there now is the one to use.
    return readKey(finalName, key);
}

// The master key: read it, or make it when there is none yet. With create ==
// false a missing key is a failure (nothing could have been protected with it).
bool masterKey(MasterKey& key, bool create)
{
    if (!sodiumReady())
        return false;
    const QString path = keyPath();
    const QByteArray name = QFile::encodeName(path);
    if (readKey(name, key))
        return true;
    // A new key is made only where there is surely none: a key file there but
    // unusable (wrong size, a read the disk refused, perhaps for a moment) or
    // one that cannot even be looked at is kept as it is, since the secrets
    // protected under it would be lost for good without it.
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 || errno != ENOENT) {
        qWarning("The secret key file %s could not be used. It is kept as it is: the API keys stored under it "
                 "open again once it can be read, and a key entered meanwhile is not stored.",
                 name.constData());
        return false;
    }
    return create && createKey(path, key);
}

} // namespace

void setSecretKeyFile(const QString& path)
{
    std::lock_guard g(s_mutex);
    s_keyFile = path;
}

QString secretKeyFile()
{
    std::lock_guard g(s_mutex);
    return keyPath();
}

QString protectSecret(const QString& secret)
{
    if (secret.isEmpty())
        return {};
    std::lock_guard g(s_mutex);
    MasterKey key;
    if (!masterKey(key, true))
        return {};
    QByteArray plain = secret.toUtf8();
    QByteArray blob(static_cast<qsizetype>(kNonceBytes + kMacBytes) + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    randombytes_buf(out, kNonceBytes);
    crypto_secretbox_easy(out + kNonceBytes, reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), out, key.bytes.data());
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return QLatin1String(kPrefix) + QString::fromLatin1(blob.toBase64());
}

QString unprotectSecret(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    if (!stored.startsWith(QLatin1String(kPrefix)))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(sizeof kPrefix) - 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < static_cast<qsizetype>(kNonceBytes + kMacBytes))
        return {};
    const QByteArray& blob = decoded.decoded;
    std::lock_guard g(s_mutex);
    MasterKey key;
    if (!masterKey(key, false))
        return {};
    const auto* in = reinterpret_cast<const unsigned char*>(blob.constData());
    const size_t sealed = static_cast<size_t>(blob.size()) - kNonceBytes;
    QByteArray plain(static_cast<qsizetype>(sealed - kMacBytes), '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + kNonceBytes,
                                              sealed, in, key.bytes.data());
    QString result;
    if (rc == 0 && cp::isValidUtf8(std::string_view(plain.constData(), static_cast<size_t>(plain.size()))))
        result = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return result;
}

} // namespace tw
