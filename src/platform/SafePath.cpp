/*
 * Turns names taken from files into paths below a folder, and checks where finished paths lie. The
 * joining functions work on text alone: each component must pass isSafeComponent, and an empty
 * string means refusal. isInside and findIgnoringCase look at the disk, so their answers hold only
 * for the moment of the call.
 */
#include "platform/SafePath.h"

#include <QDir>
#include <QFileInfo>

namespace tw::paths {

QString fromStored(const QString& stored)
{
    QString s = stored;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

bool isSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A NUL would end the path early in system calls, which take C strings.
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return false;
    return true;
}

QString childPath(const QString& folder, const QString& name)
{
    if (!isSafeComponent(name))
        return {};
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f + QLatin1Char('/') + name;
}

QString childPathMulti(const QString& folder, const QString& relative)
{
    const QStringList parts = fromStored(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Tested on the text as given: the split drops empty parts, so "/a" would otherwise pass as
    // "a".
    if (parts.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\')))
        return {};
    QString path = folder;
    for (const QString& p : parts) {
        path = childPath(path, p);
        if (path.isEmpty())
            return {};
    }
    return path;
}

static QString resolved(const QString& p)
{
    QFileInfo fi(p);
    QString canon = fi.canonicalFilePath();
    if (!canon.isEmpty())
        return canon;
    // Not there yet: resolve the deepest existing parent and append the rest.
    QString abs = QDir::cleanPath(fi.absoluteFilePath());
    QString tail;
    QString head = abs;
    // With only /data there, /data/new/a.txt takes two rounds: tail grows to "a.txt", then
    // "new/a.txt", and goes behind the canonical /data.
    while (!head.isEmpty() && head != QLatin1String("/")) {
        QFileInfo hi(head);
        if (hi.exists()) {
            QString c = hi.canonicalFilePath();
            return QDir::cleanPath(c + QLatin1Char('/') + tail);
        }
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        tail = head.mid(slash + 1) + (tail.isEmpty() ? QString() : QLatin1Char('/') + tail);
        head = head.left(slash);
    }
    return abs;
}

bool isInside(const QString& folder, const QString& path)
{
    QString f = resolved(folder);
    QString p = resolved(path);
    if (f.isEmpty() || p.isEmpty())
        return false;
    // The closing slash keeps /data/ab from counting as inside /data/a.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return p.startsWith(f) && p.size() > f.size();
}

QString findIgnoringCase(const QString& folder, const QString& name)
{
    if (!isSafeComponent(name))
        return {};
    QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name)))
        return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Several entries may differ only in case; the first in the listing is taken.
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

QString lastComponent(const QString& stored)
{
    QString s = fromStored(stored);
    // Without a slash lastIndexOf gives -1, so the whole name comes back; "a/" gives an empty
    // string.
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace tw::paths
