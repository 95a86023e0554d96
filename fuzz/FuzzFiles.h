#pragma once
// Whole-file writes and reads for the targets that lay out a folder of files
// for the program's readers. No checks beyond what a target needs: a write
// that fails is false, a read that fails is empty.
#include <string>

#include <QByteArray>
#include <QFile>
#include <QString>

inline bool writeFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

inline std::string readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}
