// Reads arbitrary bytes as the editor's word-list files ("nosearch.wrd" and
// "bailed.wrd") and as a text loaded into the word index, then runs what works
// on them: reading the lists, the bailed list as index, stepping through the
// index, reducing a small dictionary to it, deep-cleaning along it, writing
// the lists back and taking the reductions back. Nothing may crash, read out
// of bounds or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <dirent.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/Disposal.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"
#include "FuzzSeeds.h"
#include "language/WordList.h"
#include "platform/Archive.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

// Two word lists of half a page each and a page of text show what the
// readers do; a longer input only takes longer, and is left out.
constexpr size_t kMaxInputBytes = 1024;

// The quarantine that keeps freed memory from reuse, so that a use after
// free is caught: 32 MB hold what many inputs free (one frees well under a
// megabyte). The default 256 MB let the heap grow for minutes, every
// allocation touching fresh or long-cold memory, at half the speed.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=32";
}

namespace {

// One folder for every input (the files in it are written anew by each), in
// memory where the system has such a folder: the lists are saved as the
// editor saves them, through a temporary file flushed to the disk, and on a
// disk the flushes took most of the time of an input.
const QTemporaryDir& folder()
{
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/tw-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/tw-fuzz-XXXXXX"));
    return dir;
}

// Empties the folder: each input starts from no files, as the last one's
// (the lists it saved, the damaged ones it moved aside) would otherwise pile
// up and change what the next input finds. With the system's calls: a QDir
// listing cost more than the rest of an input.
void emptyFolder(const QTemporaryDir& dir)
{
    static const QByteArray path = QFile::encodeName(dir.path());
    DIR* d = ::opendir(path.constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ::unlinkat(::dirfd(d), e->d_name, 0);
    ::closedir(d);
}

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return tw::ui::IDYES; };
    tw::ui::setHooks(h);
    // The settings the model reads are the run's own, not the user's.
    tw::Settings::setFile(folder().filePath(QStringLiteral("Writer.conf")));
}

// Unbuffered: the bytes go straight to the file, with no buffer to allocate.
bool writeFile(const QString& path, const char* data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    f.write(data, qint64(size));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    setUp();
    const QTemporaryDir& dir = folder();
    if (!dir.isValid())
        return 0;
    emptyFolder(dir);
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t half = size / 2;

    CDictionary dict;
    dict.wordStore.AddEntry("big", "large, huge, great", 3, 0, 21);
    dict.wordStore.AddEntry("big", "large, grow", 3, 0, 37);
    dict.wordStore.AddEntry("cat", "feline, Cat", 3, 0, 21);
    dicted::DictionaryEditorModel m;
    m.m_Dictionary = &dict;
    m.m_MainThesaurusMode = 0;
    m.ctrlHeld = [] { return false; };
    dicted::WordIndexer ix(m);
    ix.m_SettingsFolder = dir.path();
    if (!writeFile(ix.NoSearchPath(), bytes, half) || !writeFile(ix.BailedPath(), bytes + half, size - half))
        return 0;
    ix.LoadWordLists();
    ix.m_Shift = ix.m_Ctrl = true;
    ix.LoadIndex();
    ix.m_Shift = false;
    for (int i = 0; i < 3; ++i) {
        ix.NextIndexWord();
        ix.PreviousIndexWord();
    }
    ix.m_Shift = ix.m_Ctrl = false;

    const QString text = dir.filePath(QStringLiteral("book.txt"));
    if (writeFile(text, bytes, size))
        ix.LoadIndexFromText(text, true);
    ix.NextIndexWord();
    ix.DeepCleanViaIndex();
    ix.RemoveSynonymsNotInIndex();
    ix.SaveWordLists();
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
