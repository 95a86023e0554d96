#include "project/ProjectFileWrite.h"

#include "platform/FileIO.h"

ProjectFileWrite::ProjectFileWrite(QString path, std::string body, std::function<void()> ended)
    : m_path(std::move(path)), m_body(std::move(body)), m_ended(std::move(ended))
{
}

ProjectFileWrite::~ProjectFileWrite()
{
    StopAndJoin();   // Run() uses the members
}

bool ProjectFileWrite::Wait(QString* error)
{
    StopAndJoin();
    if (!m_written && error)
        *error = m_error;
    return m_written;
}

void ProjectFileWrite::Run()
{
    QString error;
    try {
        m_written = tw::saveFileAtomic(m_path, m_body, &error);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory");
    }
    m_error = error;
    if (m_ended)
        m_ended();
}
