#include "platform/FileIO.h"

#include <QFile>
#include <QSaveFile>

namespace tw {

bool readWholeFile(const QString& path, std::string& out, qint64 maxBytes, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    if (maxBytes >= 0 && size > maxBytes) {
        if (error)
            *error = QStringLiteral("file too large");
        return false;
    }
    std::string data;
    if (size > 0)
        data.resize(static_cast<size_t>(size));
    qint64 got = 0;
    while (got < size) {
        qint64 n = f.read(data.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got != size || f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Files whose size is not known up front (pipes, /proc): read to the end.
    if (size == 0) {
        QByteArray rest = f.readAll();
        if (maxBytes >= 0 && rest.size() > maxBytes) {
            if (error)
                *error = QStringLiteral("file too large");
            return false;
        }
        data.assign(rest.constData(), static_cast<size_t>(rest.size()));
    }
    out.swap(data);
    return true;
}

bool readWholeFile(const QString& path, std::string& out, QString* error)
{
    return readWholeFile(path, out, -1, error);
}

bool saveFileAtomic(const QString& path, std::string_view data, QString* error)
{
    QSaveFile f(path);
    // Never fall back to writing the target in place.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    qint64 done = 0;
    const qint64 total = static_cast<qint64>(data.size());
    while (done < total) {
        qint64 n = f.write(data.data() + done, total - done);
        if (n <= 0) {
            if (error)
                *error = f.errorString();
            f.cancelWriting();
            return false;
        }
        done += n;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace tw
