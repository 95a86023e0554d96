#pragma once
// What the shell needs of the part-of-speech lexicon and of the style
// assistant, behind two small interfaces. The lexicon is the language
// engine's; the assistant module installs its object with setAssistantFactory,
// and until then the shell runs on the stand-in below. Tests install their own
// lexicon with setLexiconFactory.
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "core/JobProgress.h"

class CDictionary;

class LexiconAccess {
public:
    virtual ~LexiconAccess() = default;
    // Loads "lexicon.pos"; false when the file could not be read.
    virtual bool Load(const QString& path) = 0;
    virtual QString Version() const = 0;
    // The description of the word's tags; firstTag gets its first tag id (0 when unknown).
    virtual std::string DescribeWordTags(const std::string& word, int& firstTag) const = 0;
    virtual std::string GetBaseForm(const std::string& word) const = 0;
    // The first of the word's top tags (0 for an unknown word).
    virtual int GetFirstTopTag(const std::string& word) const = 0;
    // Comma-separated spelling candidates.
    virtual std::string GetSpellingSuggestions(const std::string& word, int count) const = 0;
    virtual bool ContainsWord(const std::string& word) const = 0;
};

class AssistantAccess {
public:
    virtual ~AssistantAccess() = default;
    // Loads an ".ast" file; false when it does not open.
    virtual bool LoadFile(const QString& path) = 0;
    // The same on a worker thread: the load reports its percent to the job and
    // ends early when the job is asked to stop. 1 loaded, 0 not opened, -1
    // stopped (the assistant in use stays).
    virtual int LoadFileWithProgress(const QString& path, JobProgress& /*job*/) { return LoadFile(path) ? 1 : 0; }
    virtual void Clear() = 0;
    virtual void SetLexicon(LexiconAccess* lexicon) = 0;
    virtual QString Name() const = 0;
    virtual QString Description() const = 0;
    // The file title of the loaded file; empty when nothing is loaded.
    virtual QString FileTitle() const = 0;
    // The loaded file could be read only in part.
    virtual bool Damaged() const { return false; }
    virtual QString PreviewText() const = 0;
    virtual QString UnknownWordText() const = 0;
    virtual QString SuggestionHeading() const = 0;
    virtual std::string CurrentWord() const = 0;
    // Runs on the language worker.
    virtual void FindSuggestions(const std::string& word, const std::string& context, const CDictionary& thesaurus) = 0;
    virtual std::string PredictPhrase(const std::string& first, const std::string& second, const CDictionary& thesaurus,
                                      int length, int randomise, int option) = 0;
};

namespace shell {
using LexiconFactory = std::function<std::unique_ptr<LexiconAccess>()>;
using AssistantFactory = std::function<std::unique_ptr<AssistantAccess>()>;
void setLexiconFactory(LexiconFactory factory);
void setAssistantFactory(AssistantFactory factory);
std::unique_ptr<LexiconAccess> makeLexicon();
std::unique_ptr<AssistantAccess> makeAssistant();
} // namespace shell

class CPosLexicon;

// The part-of-speech lexicon of the language engine behind the shell's interface.
class PosLexiconAccess : public LexiconAccess {
public:
    PosLexiconAccess();
    ~PosLexiconAccess() override;
    CPosLexicon& Get() { return *m_lexicon; }
    bool Load(const QString& path) override;
    QString Version() const override;
    std::string DescribeWordTags(const std::string& word, int& firstTag) const override;
    std::string GetBaseForm(const std::string& word) const override;
    int GetFirstTopTag(const std::string& word) const override;
    std::string GetSpellingSuggestions(const std::string& word, int count) const override;
    bool ContainsWord(const std::string& word) const override;

private:
    std::unique_ptr<CPosLexicon> m_lexicon;
    bool m_dataFilesLoaded = false;   // the verb and autocorrect tables, read on the first Load
};

// The style assistant's stand-in, used until the assistant module is installed.
class StandInAssistant : public AssistantAccess {
public:
    bool LoadFile(const QString& path) override;
    void Clear() override { m_title.clear(); m_name.clear(); }
    void SetLexicon(LexiconAccess*) override {}
    QString Name() const override { return m_name; }
    QString Description() const override { return {}; }
    QString FileTitle() const override { return m_title; }
    QString PreviewText() const override { return {}; }
    QString UnknownWordText() const override { return {}; }
    QString SuggestionHeading() const override { return {}; }
    std::string CurrentWord() const override { return m_word; }
    void FindSuggestions(const std::string& word, const std::string&, const CDictionary&) override { m_word = word; }
    std::string PredictPhrase(const std::string&, const std::string&, const CDictionary&, int, int, int) override
    {
        return {};
    }

private:
    QString m_title;
    QString m_name;
    std::string m_word;
};
