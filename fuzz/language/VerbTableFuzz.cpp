// Reads arbitrary bytes as "verbs.verb" through the table's own Load, then
// asks it what the lexicon and the style checks ask: the base form of an
// inflected form, the past and -ing forms. Nothing may crash, read out of
// bounds or allocate what the bytes do not back; a file that is not read
// whole leaves the table as it was, and one that is stores and reads back
// to the same table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "FuzzSeeds.h"
#include "language/VerbTable.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"

namespace {

const char* const kWords[] = {"walk", "walked", "went", "go", "stop", "visit", "travel", "try", "see", "qu", ""};

bool writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

std::string stored(const CVerbTable& table)
{
    tw::ArchiveWriter ar;
    table.Write(ar);
    return ar.take();
}

// The table the program starts with before it reads the file over it.
void fillKnown(CVerbTable& table)
{
    table.AddEntry("went", "go", 0, 0, 37);
    table.baseForms = {"go"};
    table.pastForms = {"went"};
    table.thirdForms = {"gone"};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A damaged file's message is answered here; the folder is made once.
    static const bool answered = [] {
        tw::ui::Hooks h;
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDOK); };
        tw::ui::setHooks(h);
        return true;
    }();
    (void)answered;
    static QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/verbs.verb");
    static const QString again = dir.path() + QStringLiteral("/again.verb");
    if (!writeFile(path, data, size))
        return 0;
    CVerbTable table(false);
    fillKnown(table);
    const std::string before = stored(table);
    if (table.Load(path) != 1) {
        if (stored(table) != before)
            __builtin_trap();
        return 0;
    }
    for (const char* w : kWords) {
        (void)table.GetEntryText(w);
        (void)table.GetPastForm(w);
        (void)table.MakeRegularPast(w);
        (void)table.MakeIngForm(w);
    }
    for (int i = 0; i < table.GetSize() && i < 4; ++i) {
        const std::string word = table.GetAt(i)->GetText();
        (void)table.GetEntryText(word);
        (void)table.GetPastForm(word);
    }
    // What was read stores, and reads back to the same table.
    if (table.Save(again) != 1)
        return 0;
    CVerbTable back(false);
    if (back.Load(again) != 1 || stored(back) != stored(table))
        __builtin_trap();
    return 0;
}

// Verb tables as the program writes them: an empty one, and one with
// inflected forms and irregular verbs.
std::vector<std::string> twFuzzSeeds()
{
    CVerbTable empty(false);
    CVerbTable verbs(false);
    verbs.AddEntry("went", "go", 0, 0, 37);
    verbs.AddEntry("walked", "walk", 0, 0, 37);
    verbs.AddEntry("seen", "see", 0, 0, 37);
    verbs.baseForms = {"go", "see"};
    verbs.pastForms = {"went", "saw"};
    verbs.thirdForms = {"gone", "seen"};
    return {stored(empty), stored(verbs)};
}
