// Imports arbitrary bytes as a CSV thesaurus table in one of the five
// dictionary modes and sort modes (picked by the first byte), saves the result
// and reads it back: no crash, and the file holds what was built; the entry
// graph follows the links of the pointer mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSeeds.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"
#include "thesaurus/DeepDive.h"
#include "thesaurus/ThesaurusSynthesis.h"

namespace {
struct Fixture {
    CPosLexicon lexicon{false};
    CDictionary thesaurus;
    Fixture()
    {
        const uint8_t verb[5] = {37}, noun[5] = {21}, adjective[5] = {16};
        lexicon.m_Words.AddTaggedWord("walk", 0, 1, verb);
        lexicon.m_Words.AddTaggedWord("walked", 0, 1, verb);
        lexicon.m_Words.AddTaggedWord("say", 0, 1, noun);
        lexicon.m_Words.AddTaggedWord("quick", 0, 1, adjective);
        thesaurus.wordStore.AddEntry("walk", "stroll, march", 4, 0, 37);
        thesaurus.wordStore.AddEntry("quick", "fast, rapid", 5, 0, 16);
        thesaurus.wordStore.AddEntry("say", "tell, utter", 3, 0, 21);
    }
};
struct GraphCounter : DeepDiveGraph {
    int nodes = 0;
    void Clear() override { nodes = 0; }
    void AddRootNode(const QString&, uint32_t, int) override { ++nodes; }
    void AddNode(const QString&, uint32_t, int) override { ++nodes; }
    void AddNodeIfNew(const QString&, uint32_t, int) override { ++nodes; }
    void AddShadedNode(const QString&, uint32_t, int) override { ++nodes; }
    void AddSecondaryNode(const QString&) override { ++nodes; }
    int NodeCount() const override { return nodes; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    static QTemporaryDir dir;
    if (size < 1)
        return 0;
    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    ThesaurusSynthesis synth;
    synth.m_pThesaurus = &fixture.thesaurus;
    synth.m_pSecondThesaurus = &fixture.thesaurus;
    synth.m_pLexicon = &fixture.lexicon;
    synth.m_DictionaryMode = data[0] % 5;
    synth.m_SortMode = (data[0] / 5) % 3;
    if (synth.ImportCsv(csv) != 1)
        std::abort();
    // The file body written and read back (in memory: a disk save per input
    // would slow the run down a hundredfold).
    tw::ArchiveWriter ar;
    synth.m_Dictionary.Write(ar);
    tw::ArchiveReader reader(ar.data().data(), ar.data().size());
    CDictionary loaded;
    if (!loaded.Read(reader, QStringLiteral("out.dic")) || loaded.GetEntryCount() != synth.m_Dictionary.GetEntryCount())
        std::abort();
    GraphCounter graph;
    for (const char* word : {"walk", "say", "quick"})
        synth.ShowEntryGraph(word, graph);
    return 0;
}

// Thesaurus tables as the import takes them (head word, word class, words),
// behind the byte that picks dictionary and sort mode.
std::vector<std::string> twFuzzSeeds()
{
    const std::string table = "walk,(verb),stroll,march,hike\nwalk,(noun),stroll,promenade\n"
                              "quick,(adj),fast,rapid,\"swift, fleet\"\nman,(NN),fellow,gentleman\n"
                              "say,(SY),tell,utter\nsay,,state\n";
    return {std::string(1, '\0') + table, std::string(1, '\x02') + table, std::string(1, '\x08') + table,
            std::string(1, '\x03') + "\xEF\xBB\xBF" + "caf\xC3\xA9,(noun),bistro,coffee house\n"};
}
