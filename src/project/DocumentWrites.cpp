#include "project/DocumentWrites.h"

#include <QDir>

namespace tw {

DocumentWrites& DocumentWrites::instance()
{
    static DocumentWrites writes;
    return writes;
}

void DocumentWrites::NoteSaved(const QString& path)
{
    if (!path.isEmpty())
        emit instance().saved(path);
}

void DocumentWrites::NoteFailed(const QString& path, const QString& reason)
{
    if (!path.isEmpty())
        emit instance().failed(path, reason);
}

bool DocumentWrites::SamePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

} // namespace tw
