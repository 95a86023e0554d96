// Loads arbitrary bytes as an item dictionary and browses and edits it the
// way the "Keywords" and "User Dictionary" dialogs do: every head word's
// nodes, adding a sub-entry, deleting each sub-entry from its parent in both
// dialogs' manners. Nothing may crash, read out of bounds or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "DictionarySeeds.h"
#include "FuzzSeeds.h"
#include "itemviews/ItemDictionaryEdit.h"
#include "itemviews/TraitsCloud.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    static QTemporaryDir dir;
    const QString path = dir.filePath("in.dcc");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CDictionary d;
    if (d.Load(path) != 1)
        return 0;
    // Every sub-entry of every entry, with the head word's own text as parent.
    std::vector<std::pair<std::string, QStringList>> words;
    for (int slot = 2; slot <= 15; ++slot) {
        CWordBucket* b = d.wordStore.GetBucket(slot);
        for (int i = 0; i < b->GetSize() && words.size() < 64; ++i) {
            QStringList parts;
            SplitCommaListW(b->GetAt(i)->GetText(), parts);
            (void)tw::ItemPictureNumber(parts.join(u','));
            words.push_back({std::string(), parts});
        }
    }
    const std::string start = tw::itemdict::narrowLower(d.description);
    tw::itemdict::EntryNodes(d, d.description);
    int n = 0;
    for (const auto& [unused, parts] : words) {
        for (const QString& w : parts) {
            if (++n > 200)
                return 0;
            tw::itemdict::EntryNodes(d, w);
            tw::itemdict::AddSubEntry(d, w, QStringLiteral("x"));
            tw::itemdict::DeleteOptions keywords;
            tw::itemdict::DeleteEntry(d, tw::itemdict::narrowLower(w), start, keywords);
            tw::itemdict::DeleteOptions user{false, true, false};
            tw::itemdict::DeleteEntry(d, "x", tw::itemdict::narrowLower(w), user);
        }
    }
    return 0;
}

// Item dictionaries as the "Keywords" dialog saves them: a start entry whose
// parts are head words with comma lists under them, and a picture entry.
std::vector<std::string> twFuzzSeeds()
{
    const std::vector<SeedEntry> entries = {{"features", "hair, eyes, build", 8, 21},
                                            {"hair", "blonde, red, dark", 4, 21}, {"eyes", "grey, green", 4, 21}};
    return {DictionarySeed(true, entries, "features", "build"), DictionarySeed(false, entries, "features", nullptr)};
}
