#include "app/LanguageAccess.h"

#include <mutex>

#include <QFileInfo>

#include "language/DataFiles.h"
#include "language/PosLexicon.h"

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
    return std::make_unique<PosLexiconAccess>();
}

std::unique_ptr<AssistantAccess> makeAssistant()
{
    std::lock_guard g(s_mutex);
    if (s_assistant)
        return s_assistant();
    return std::make_unique<StandInAssistant>();
}

} // namespace shell

bool StandInAssistant::LoadFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    m_title = info.fileName();
    m_name = info.completeBaseName();
    return true;
}

// The verb table and the autocorrect table are read with the lexicon, on the
// language worker, not when the lexicon object is made on the window thread.
PosLexiconAccess::PosLexiconAccess() : m_lexicon(std::make_unique<CPosLexicon>(false)) {}

PosLexiconAccess::~PosLexiconAccess() = default;

bool PosLexiconAccess::Load(const QString& path)
{
    if (!m_dataFilesLoaded) {
        m_dataFilesLoaded = true;
        const QString verbs = lang::FindDictionaryFile(QStringLiteral("verbs.verb"));
        if (!verbs.isEmpty())
            m_lexicon->m_VerbTable.Load(verbs);
        const QString corrections = lang::FindDictionaryFile(QStringLiteral("autocorrect.dcc"));
        if (!corrections.isEmpty())
            m_lexicon->m_Autocorrect.Load(corrections);
    }
    return !path.isEmpty() && m_lexicon->Load(path) != 0;
}

QString PosLexiconAccess::Version() const
{
    return m_lexicon->m_strVersion;
}

std::string PosLexiconAccess::DescribeWordTags(const std::string& word, int& firstTag) const
{
    return m_lexicon->DescribeWordTags(word, firstTag);
}

std::string PosLexiconAccess::GetBaseForm(const std::string& word) const
{
    return m_lexicon->GetBaseForm(word);
}

int PosLexiconAccess::GetFirstTopTag(const std::string& word) const
{
    int second = 0, third = 0;
    return m_lexicon->GetTopTags(word, second, third);
}

std::string PosLexiconAccess::GetSpellingSuggestions(const std::string& word, int count) const
{
    return m_lexicon->GetSpellingSuggestions(word, count != 0);
}

bool PosLexiconAccess::ContainsWord(const std::string& word) const
{
    return m_lexicon->ContainsWord(word) != 0;
}
