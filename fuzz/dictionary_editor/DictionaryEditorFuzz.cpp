// Reads arbitrary bytes as a dictionary file the editor opens, then lists the
// start entry and the head words the file's texts name, follows links, finds
// the biggest entry, runs Find Dups and Clean Up and takes them back and brings
// them again, and closes. Nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "core/UserDiffData.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "DictionarySeeds.h"
#include "FuzzSeeds.h"
#include "language/Dictionary.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static bool once = [] {
        tw::ui::Hooks h;
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDNO); };
        tw::ui::setHooks(h);
        CUserDiffData::SetDocumentsRootForTesting(dir.path());
        CUserDiffData::SetProgramFolderForTesting(dir.path() + "/program");
        return true;
    }();
    (void)once;
    const QString folder = CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).GetUserFolder();
    const bool lexicon = size > 0 && (data[0] & 1);
    const QString file = lexicon ? QStringLiteral("f.pos") : QStringLiteral("f.dic");
    {
        QFile f(folder + u'/' + file);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    dicted::DictionaryEditorModel m;
    m.ctrlHeld = [] { return false; };
    m.m_MainThesaurusMode = 0;
    m.m_OpenFile = file;
    m.OnInitDialog();
    if (m.m_Dictionary) {
        m.m_OwnDictionary.secondFormat = 1;   // follow every link
        for (int slot = 2; slot < 16; ++slot) {
            const CWordBucket* b = m.m_OwnDictionary.wordStore.GetBucket(slot);
            for (int i = 0; i < b->GetSize() && i < 8; ++i) {
                const std::string text = b->GetAt(i)->GetText();
                m.ShowEntries(text.substr(0, text.find(',')), 1);
                if (m.m_SelectedEntry >= 0)
                    m.OnSelectEntry(m.m_SelectedEntry);
            }
        }
        m.OnFindBiggest();
        // Whole-dictionary commands taken back and brought again: the steps
        // hold and give back whatever the file held.
        m.OnFindDups();
        m.OnCleanUp();
        for (int i = 0; i < 2; ++i) {
            m.Undo();
            m.Undo();
            m.Redo();
        }
    }
    m.OnCloseButton();
    return 0;
}

// Dictionaries as the editor saves them: a lexicon-shaped first-format file
// (its first byte, 0xC1, opens it as "f.pos") and a second-format thesaurus
// with linked entries and a picture (0xC2 opens it as "f.dic").
std::vector<std::string> twFuzzSeeds()
{
    const std::vector<SeedEntry> entries = {{"big", "large, huge, great", 3, 21}, {"big", "grow", 3, 37},
                                            {"large", "big, great", 5, 21}, {"cat", "feline, Cat", 3, 21}};
    return {DictionarySeed(false, entries, "big", nullptr), DictionarySeed(true, entries, "big", "castle")};
}
