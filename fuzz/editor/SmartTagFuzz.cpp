// Follows a smart tag whose target and selection come from the input (a tag's
// target comes from a side file that may arrive with a shared project): the
// selection may fill in a web address only past its fixed start and never add
// a fragment, a file to open never depends on the selection, and a
// dictionary name that is opened must be a single file name. (What a link may
// open is the link checker's, fuzzed with the other links read from files.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "editor/SmartTagAction.h"
#include "FuzzSeeds.h"
#include "items/TraitsItemList.h"
#include "platform/SafePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int action = data[0] % 5;
    const int trigger = data[1] & 1;
    const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qsizetype cut = all.indexOf(u'\x01');
    TraitsItem tag;
    tag.extra1 = action;
    tag.extra2 = trigger;
    tag.linkId = action == 0 ? 1 : 0;
    tag.note = cut < 0 ? all : all.left(cut);
    const QString selection = cut < 0 ? QString() : all.mid(cut + 1);

    const SmartTagStep step = PlanSmartTag(tag, trigger, selection, true);
    if (step.what == SmartTagStep::OpenLink) {
        const bool web = tag.note.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive) ||
                         tag.note.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive);
        if (action != 2 || !web) {
            // A file never depends on the selection.
            if (step.text != tag.note)
                std::abort();
        } else {
            // The selection cannot add a fragment or a second query.
            const QString before = tag.note.left(tag.note.indexOf(QStringLiteral("#SELTEXT#"), 1));
            if (!before.isEmpty() && !step.text.startsWith(before))
                std::abort();
            if (step.text.indexOf(u'#', before.size()) >= 0 && !tag.note.mid(1).remove(QStringLiteral("#SELTEXT#")).contains(u'#'))
                std::abort();
        }
    }
    if (step.what == SmartTagStep::OpenDictionary && !tw::paths::isSafeComponent(step.text))
        std::abort();
    return 0;
}

// Smart tags of each action with their targets: action byte, trigger byte,
// the tag's target and, after a byte 1, the selected text.
std::vector<std::string> twFuzzSeeds()
{
    auto tag = [](char action, char trigger, const std::string& target, const std::string& selection) {
        return std::string{action, trigger} + target + '\x01' + selection;
    };
    return {tag(1, 0, "https://www.example.org/search?q=#SELTEXT#", "old mill"),
            tag(2, 1, "/home/writer/notes/storm.txt", ""), tag(3, 0, "#SELTEXT#", "quiet"),
            tag(4, 0, "traits.dcc", "brave"), tag(0, 1, "", "")};
}
