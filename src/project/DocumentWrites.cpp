/*
 * Tells listeners of one shared object how each document save ended, and keeps a chain of watches,
 * linked through m_outer, for closes in progress. A failed save has to be noted before it is
 * reported: the report stays silent only if a watch on that path is already marked failed.
 */
#include "project/DocumentWrites.h"


#include "platform/FileIO.h"
#include "platform/UiHooks.h"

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
    if (path.isEmpty())
        return;
    // Nested closes may watch the same document, so the walk marks each match instead of stopping
    // at the first.
    for (CloseWatch* watch = instance().m_watch; watch; watch = watch->m_outer)
        if (SamePath(watch->m_path, path)) {
            watch->m_failed = true;
            watch->m_reason = reason;
        }
    emit instance().failed(path, reason);
}

void DocumentWrites::ReportFailure(QWidget* parent, const QString& path, const QString& text)
{
    for (CloseWatch* watch = instance().m_watch; watch; watch = watch->m_outer)
        if (watch->m_failed && SamePath(watch->m_path, path))
            return;
    ui::messageBox(parent, text, QString(), ui::MB_OK | ui::MB_ICONERROR);
}

DocumentWrites::CloseWatch::CloseWatch(QString path) : m_path(std::move(path)), m_outer(instance().m_watch)
{
    instance().m_watch = this;
}

DocumentWrites::CloseWatch::~CloseWatch()
{
    // Correct only while watches end in reverse order of their making, as scoped locals do.
    instance().m_watch = m_outer;
}

bool DocumentWrites::SamePath(const QString& a, const QString& b)
{
    return sameFileOnDisk(a, b);   // "Sea/..." and "sea/..." side by side are two files
}

} // namespace tw
