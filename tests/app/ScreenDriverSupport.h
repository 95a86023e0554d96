#pragma once
// What the screenshot drivers share.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace screens {

// Copies a folder with everything below it (the shipped data a driver's
// program folder gets).
inline void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& e : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (e.isDir())
            copyTree(e.filePath(), to + u'/' + e.fileName());
        else
            QFile::copy(e.filePath(), to + u'/' + e.fileName());
    }
}

} // namespace screens
