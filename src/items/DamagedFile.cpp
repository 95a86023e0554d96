#include "items/DamagedFile.h"
#include <cstdio>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "platform/UnreadFiles.h"

namespace tw {

QString KeepDamagedFileAside(const QString& path)
{
    return KeepFileAside(path, QStringLiteral("damaged"));
}

QString KeepFileAside(const QString& path, const QString& why)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString aside = info.absoluteFilePath() + u'.' + why + u'-' + stamp
                              + (n ? QStringLiteral("-%1").arg(n) : QString());
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        // rename(2) itself: it moves a folder standing at the path too, and never copies.
        const QByteArray from = QFile::encodeName(info.absoluteFilePath());
        const QByteArray to = QFile::encodeName(aside);
        if (std::rename(from.constData(), to.constData()) != 0)
            return QString();
        // Kept aside: nothing of the writer's stands at path any more.
        fileMovedAside(info.absoluteFilePath());
        return aside;
    }
    return QString();
}

} // namespace tw
