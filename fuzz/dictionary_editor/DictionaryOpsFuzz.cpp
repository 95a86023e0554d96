// Reads arbitrary bytes as the second dictionary file of "Merge" and
// "Remove", and runs the editor's whole-dictionary commands over what was
// read: both merges (which bring the file's pictures) and the subtraction into
// a small edited dictionary with a picture of its own,
// duplicate removal, both clean-ups and the vocabulary count of the file
// itself, and "All Images". Nothing may crash, read out of bounds or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "dictionary_editor/DictCleanup.h"
#include "dictionary_editor/DictMerge.h"
#include "dictionary_editor/EntryImages.h"
#include "imaging/ISImageEx.h"
#include "DictionarySeeds.h"
#include "FuzzSeeds.h"
#include "language/Dictionary.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"

namespace {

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
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return tw::ui::IDOK; };
    tw::ui::setHooks(h);
}

void fillEdited(CDictionary& d)
{
    d.wordStore.AddEntry("big", "large, huge, great", 3, 0, 21);
    d.wordStore.AddEntry("big", "grow", 3, 0, 37);
    d.wordStore.AddEntry("cat", "feline, Cat", 3, 0, 21);
    d.wordStore.AddEntry("a", "", 1, 0, 21);
    // A picture of its own, so that a merge weighs the other file's pictures against it.
    static CISImageEx picture;
    if (picture.IsEmpty()) {
        QImage q(4, 4, QImage::Format_RGB888);
        q.fill(Qt::red);
        picture.FromQImage(q);
    }
    d.wordStore.AddEntry("cow", "<#IMG:" + std::to_string(d.images.AddImage(picture)) + ">", 3, 0, 104);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.dic"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CDictionary other;
    other.Load(path);

    for (bool byHeadWord : {false, true}) {
        CDictionary edited;
        fillEdited(edited);
        dicted::MergeDictionaries(edited, other, byHeadWord);
        dicted::RemoveDuplicateEntries(edited);
    }
    {
        CDictionary edited;
        fillEdited(edited);
        dicted::SubtractDictionary(edited, other);
    }
    dicted::CountDictionaryVocabulary(other);
    dicted::AllImagesText(other);
    dicted::RemoveDuplicateEntries(other);
    NullProgress quiet;
    other.secondFormat = 0;
    dicted::CleanUpDictionary(other, {true, false, false}, quiet);
    return 0;
}

// Dictionaries as the editor saves them, of both formats, one with a picture entry.
std::vector<std::string> twFuzzSeeds()
{
    const std::vector<SeedEntry> entries = {{"big", "large, huge, great", 3, 21}, {"cat", "feline, Cat", 3, 21},
                                            {"dog", "hound, cur", 3, 21}, {"big", "bigger, biggest", 3, 16},
                                            {"a", "", 1, 21}};
    return {DictionarySeed(false, entries, "", nullptr), DictionarySeed(true, entries, "", "cat")};
}
