#include "app/LanguageAccess.h"

#include <mutex>

#include <QFileInfo>

namespace {
std::mutex s_mutex;
shell::LexiconFactory s_lexicon;
shell::AssistantFactory s_assistant;
} // namespace

namespace shell {

void setLexiconFactory(LexiconFactory factory)
{
    std::lock_guard g(s_mutex);
    s_lexicon = std::move(factory);
}

void setAssistantFactory(AssistantFactory factory)
{
    std::lock_guard g(s_mutex);
    s_assistant = std::move(factory);
}

std::unique_ptr<LexiconAccess> makeLexicon()
{
    std::lock_guard g(s_mutex);
    if (s_lexicon)
        return s_lexicon();
    return std::make_unique<StandInLexicon>();
}

std::unique_ptr<AssistantAccess> makeAssistant()
{
    std::lock_guard g(s_mutex);
    if (s_assistant)
        return s_assistant();
    return std::make_unique<StandInAssistant>();
}

} // namespace shell

bool StandInLexicon::Load(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool StandInAssistant::LoadFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    m_title = info.fileName();
    m_name = info.completeBaseName();
    return true;
}
