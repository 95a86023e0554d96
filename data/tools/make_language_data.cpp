// Builds the shipped language files ("lexicon.pos", "en_thesaurus.dic",
// "verbs.verb", "autocorrect.dcc") from open data, storing them through the
// language engine's own classes so that they are exactly what the program saves.
//
// usage: make_language_data OUTPUT_DIR TAGGER_DIR WORDNET_DIR CODESPELL_FILE WORD_LIST DATA_DIR [PLAIN_WORD_LIST...]
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <QDir>
#include <QString>

#include "LanguageDataBuilder.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "language/VerbTable.h"
#include "language/WordStore.h"
#include "platform/UiHooks.h"

namespace {

int tagId(const std::string& tag)
{
    return GetPosTagIdByDescription(tag);
}

bool saveLexicon(const twdata::LanguageData& data, const twdata::SourceData& src, const QString& path)
{
    CDictionary lexicon;
    lexicon.name = QStringLiteral("Tamblewick English lexicon");
    lexicon.version = QStringLiteral("1.0 (WordNet 3.0, Lingua::EN::Tagger 0.31)");
    lexicon.description = QStringLiteral("Part-of-speech tags of English words, most likely first");
    for (const auto& row : data.lexicon) {
        uint8_t tags[5] = {0, 0, 0, 0, 0};
        int n = 0;
        for (const auto& t : row.tags) {
            int id = tagId(t);
            if (id == 0) {
                std::cerr << "unknown tag " << t << " for " << row.word << "\n";
                return false;
            }
            tags[n++] = static_cast<uint8_t>(id);
            if (n == 5)
                break;
        }
        int count = 0;
        auto it = src.tagged.find(row.word);
        if (it != src.tagged.end())
            for (const auto& [t, c] : it->second)
                count += c;
        lexicon.wordStore.AddTaggedWord(row.word, count, static_cast<uint32_t>(n), tags);
    }
    return lexicon.Save(path) == 1;
}

bool saveThesaurus(const twdata::LanguageData& data, const QString& path)
{
    CDictionary thesaurus;
    thesaurus.secondFormat = 1;
    thesaurus.name = QStringLiteral("English thesaurus");
    thesaurus.version = QStringLiteral("1.0 (WordNet 3.0)");
    // The stored description is the head word the dictionary editor opens on.
    thesaurus.description = QStringLiteral("word");
    // A word's entries are read newest first: add each word's entries in reverse.
    const auto& entries = data.thesaurus;
    size_t end = entries.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && entries[begin - 1].word == entries[end - 1].word)
            --begin;
        for (size_t i = end; i-- > begin;) {
            const auto& e = entries[i];
            thesaurus.wordStore.AddEntry(e.word, e.text, static_cast<int32_t>(e.word.size()), 1,
                                         static_cast<uint8_t>(e.kind));
        }
        end = begin;
    }
    return thesaurus.Save(path) == 1;
}

bool saveVerbs(const twdata::LanguageData& data, const QString& path)
{
    CVerbTable verbs(false);
    for (const auto& [form, base] : data.baseForms)
        verbs.AddEntry(form, base, static_cast<int32_t>(base.size()), 0, 0);
    for (const auto& row : data.verbs) {
        verbs.baseForms.push_back(row.base);
        verbs.pastForms.push_back(row.past);
        verbs.thirdForms.push_back(row.third);
    }
    return verbs.Save(path) == 1;
}

bool saveAutocorrect(const twdata::LanguageData& data, const QString& path)
{
    CDictionary table;
    table.name = QStringLiteral("Autocorrect");
    table.version = QStringLiteral("1.0 (codespell)");
    table.description = QStringLiteral("Common misspellings and their corrections");
    for (const auto& [wrong, right] : data.autocorrect)
        table.wordStore.AddEntry(wrong, right, static_cast<int32_t>(wrong.size()), 1, 0);
    return table.Save(path) == 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::cerr << "usage: make_language_data OUTPUT_DIR TAGGER_DIR WORDNET_DIR CODESPELL_FILE WORD_LIST DATA_DIR"
                     " [PLAIN_WORD_LIST...]\n";
        return 2;
    }
    tw::ui::Hooks hooks;
    hooks.messageBox = [](const tw::ui::MessageBoxRequest& r) {
        std::cerr << r.text.toStdString() << "\n";
        return int(tw::ui::IDOK);
    };
    tw::ui::setHooks(hooks);

    twdata::SourceData src;
    std::string error;
    const std::vector<std::string> plainLists(argv + 7, argv + argc);
    if (!twdata::loadSources(argv[2], argv[3], argv[4], argv[5], plainLists, argv[6], src, &error)) {
        std::cerr << "make_language_data: " << error << "\n";
        return 1;
    }
    const twdata::LanguageData data = twdata::buildLanguageData(src);

    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::cerr << "make_language_data: cannot create " << argv[1] << "\n";
        return 1;
    }
    const bool ok = saveLexicon(data, src, out + "/lexicon.pos")
        && saveThesaurus(data, out + "/en_thesaurus.dic")
        && saveVerbs(data, out + "/verbs.verb")
        && saveAutocorrect(data, out + "/autocorrect.dcc");
    if (!ok) {
        std::cerr << "make_language_data: writing the language files failed\n";
        return 1;
    }
    std::cout << "lexicon " << data.lexicon.size() << " words, thesaurus " << data.thesaurus.size()
              << " entries, " << data.verbs.size()
              << " irregular verbs, " << data.autocorrect.size() << " corrections\n";
    return 0;
}
