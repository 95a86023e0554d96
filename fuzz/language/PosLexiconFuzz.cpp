// Reads arbitrary bytes as "lexicon.pos", then asks the lexicon what the
// highlighting and the spelling ask of it, and reads a second file over the
// first. Nothing may crash or read out of bounds; a file that is not read
// whole leaves the words as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "FuzzSeeds.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"

namespace {

const char* const kWords[] = {"walk", "walked", "walking", "quick", "quickly", "say", "cat's", "qwerty", "a", ""};

// What a reader of the lexicon asks, for a few words and for the first words of the file.
void AskAbout(const CPosLexicon& lexicon, const std::string& word)
{
    int second = 0, third = 0;
    (void)lexicon.GetTopTags(word, second, third);
    (void)lexicon.IsKnownWord(word);
    (void)lexicon.ContainsWord(word);
    (void)lexicon.GetBaseForm(word);
    (void)lexicon.MakePastForm(word);
    (void)lexicon.MakeIngForm(word);
}

std::string LexiconFile(const std::vector<std::pair<const char*, uint8_t>>& words, const char* nameVersion)
{
    CPosLexicon lexicon { false };
    for (const auto& [word, tag] : words) {
        const uint8_t tags[5] = {tag};
        lexicon.m_Words.AddTaggedWord(word, 0, 1, tags);
    }
    tw::ArchiveWriter ar;
    ar.writeI32(0xD1C1);
    lexicon.m_Words.Write(ar);
    ar.writeString(QStringLiteral("Lexicon"));
    ar.writeString(QString::fromLatin1(nameVersion));
    ar.writeU8(0);
    return ar.take();
}

} // namespace

std::vector<std::string> twFuzzSeeds()
{
    return {LexiconFile({{"walk", 37}, {"walked", 39}, {"quick", 16}, {"quickly", 29}, {"cat", 21}}, "English|1.0"),
            LexiconFile({{"say", 37}, {"said", 38}}, "English")};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A corrupt file's message is answered here (no application is needed to read the file).
    static const bool answered = [] {
        tw::ui::Hooks h;
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDOK); };
        tw::ui::setHooks(h);
        return true;
    }();
    (void)answered;
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/lexicon.pos");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CPosLexicon lexicon { false };
    if (lexicon.Load(path) == 1) {
        for (const char* w : kWords)
            AskAbout(lexicon, w);
        for (int slot = 2; slot < 6; ++slot)
            if (const CWordBucket* b = lexicon.m_Words.GetBucket(slot))
                for (int i = 0; i < b->GetSize() && i < 4; ++i)
                    AskAbout(lexicon, b->GetAt(i)->GetText());
        // Read again over the words just read: the same file or nothing changes them.
        const uint64_t before = lexicon.Generation();
        const int again = lexicon.Load(path);
        if ((again == 1) != (lexicon.Generation() != before))
            __builtin_trap();
    }
    return 0;
}
