// Reads arbitrary bytes as the editor's two word-list files, "nosearch.wrd"
// (the first half of the input) and "bailed.wrd" (the second), then runs what
// works on them: reading the lists (a damaged one is moved aside), the bailed
// list taken as index and stepped through, the dictionary cleaned and reduced
// along that index, the lists written back and the reductions taken back and
// done again. Nothing may crash, read out of bounds or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Disposal.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"
#include "FuzzSeeds.h"
#include "language/WordList.h"
#include "platform/Archive.h"
#include "WordFuzz.h"

// Two word lists of a quarter page each show what the readers do; a longer
// input only takes longer, and is left out.
constexpr size_t kMaxInputBytes = 512;

extern "C" const char* __asan_default_options()
{
    return wordfuzz::kAsanOptions;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    wordfuzz::setUp();
    // The lists in a folder of their own, emptied for each input.
    static const QString lists = [] {
        const QString path = wordfuzz::folder().filePath(QStringLiteral("lists"));
        QDir().mkpath(path);
        return path;
    }();
    if (!wordfuzz::folder().isValid())
        return 0;
    wordfuzz::emptyFolder(lists);
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t half = size / 2;

    CDictionary dict;
    wordfuzz::fillDictionary(dict);
    dicted::DictionaryEditorModel m;
    m.m_Dictionary = &dict;
    m.m_MainThesaurusMode = 0;
    m.ctrlHeld = [] { return false; };
    dicted::WordIndexer ix(m);
    ix.m_SettingsFolder = lists;
    if (!wordfuzz::writeFile(ix.NoSearchPath(), bytes, half)
        || !wordfuzz::writeFile(ix.BailedPath(), bytes + half, size - half))
        return 0;
    ix.LoadWordLists();
    // Shift+Ctrl: the bailed list becomes the index.
    ix.m_Shift = ix.m_Ctrl = true;
    ix.LoadIndex();
    ix.m_Shift = false;
    for (int i = 0; i < 3; ++i) {
        ix.NextIndexWord();
        ix.PreviousIndexWord();
    }
    ix.m_Ctrl = false;
    ix.NextIndexWord();
    ix.DeepCleanViaIndex();
    ix.RemoveSynonymsNotInIndex();
    ix.SaveWordLists();
    // What the index took out is given back and taken out again.
    m.Undo();
    m.Undo();
    m.Redo();
    tw::WaitForFreeing();
    return 0;
}

size_t twFuzzMaxLen()
{
    return kMaxInputBytes;
}

// The two word lists as the editor saves them, of one size each, so that the
// halves of the input are the two files.
std::vector<std::string> twFuzzSeeds()
{
    auto list = [](std::initializer_list<const char*> words) {
        CWordList l;
        for (const char* w : words)
            l.Add(w, 1);
        tw::ArchiveWriter ar;
        l.Write(ar);
        return ar.take();
    };
    return {list({"zephyr", "quark"}) + list({"quark", "zephyr"}),
            list({"big", "cat", "walk"}) + list({"cat", "big", "walk"})};
}
