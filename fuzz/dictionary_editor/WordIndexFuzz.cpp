// Reads arbitrary bytes as a text loaded into the dictionary editor's word
// index ("Load Index"), then runs what works on the index: stepping through
// it, the deep clean and the reduction of a small dictionary along it, both
// taken back and one done again. The text is read as a book is: decoded,
// its Project Gutenberg frame stripped, its vocabulary counted and sorted
// into the index, after the words the index held. Nothing may crash, read
// out of bounds or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "assistants/BookTextInputs.h"
#include "core/Disposal.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"
#include "FuzzSeeds.h"
#include "WordFuzz.h"

// A page of text shows what the reader does; a longer input only takes
// longer, and is left out.
constexpr size_t kMaxInputBytes = 1024;

extern "C" const char* __asan_default_options()
{
    return wordfuzz::kAsanOptions;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    wordfuzz::setUp();
    const QTemporaryDir& dir = wordfuzz::folder();
    if (!dir.isValid())
        return 0;
    // The only file written into the folder, opened once and given each
    // input's bytes whole; the word lists the load reads are never there.
    static const QString text = dir.filePath(QStringLiteral("book.txt"));
    static const int fd = ::open(QFile::encodeName(text).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::pwrite(fd, data, size, 0) != ssize_t(size) || ::ftruncate(fd, off_t(size)) != 0)
        return 0;

    CDictionary dict;
    wordfuzz::fillDictionary(dict);
    dicted::DictionaryEditorModel m;
    m.m_Dictionary = &dict;
    m.m_MainThesaurusMode = 0;
    m.ctrlHeld = [] { return false; };
    dicted::WordIndexer ix(m);
    // The word lists are read by fuzz_word_lists: here they count as read
    // (and would be looked for in the run's folder, where there are none).
    ix.m_SettingsFolder = dir.path();
    ix.m_ListsLoaded = 1;
    // The index holds words already: the text's are counted in with them.
    m.m_WordIndex.Add("big", 2);
    m.m_WordIndex.Add("Walk", 1);
    ix.LoadIndexFromText(text, true);
    // A step of each size, past either end of a short index.
    ix.m_Shift = true;
    ix.NextIndexWord();
    ix.m_Shift = false;
    ix.m_Ctrl = true;
    ix.PreviousIndexWord();
    ix.m_Ctrl = false;
    ix.NextIndexWord();
    ix.DeepCleanViaIndex();
    ix.RemoveSynonymsNotInIndex();
    // What the index took out is given back and taken out again.
    m.Undo();
    m.Undo();
    m.Redo();
    // What the load handed to the freeing worker is freed within the input,
    // so that its allocations and frees balance and a leak shows as one.
    tw::WaitForFreeing();
    return 0;
}

size_t twFuzzMaxLen()
{
    return kMaxInputBytes;
}

// Texts as they come: plain, UTF-16, a paragraph a line, and a book in a
// Project Gutenberg frame.
std::vector<std::string> twFuzzSeeds()
{
    return bookTextSeeds();
}
