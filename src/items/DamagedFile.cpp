#include "items/DamagedFile.h"
#include <cstdio>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace tw {

QString KeepDamagedFileAside(const QString& path)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString aside = info.absoluteFilePath() + QStringLiteral(".damaged-") + stamp
                              + (n ? QStringLiteral("-%1").arg(n) : QString());
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        // rename(2) itself: it moves a folder standing at the path too, and never copies.
        const QByteArray from = QFile::encodeName(info.absoluteFilePath());
        const QByteArray to = QFile::encodeName(aside);
        return std::rename(from.constData(), to.constData()) == 0 ? aside : QString();
    }
    return QString();
}

} // namespace tw
