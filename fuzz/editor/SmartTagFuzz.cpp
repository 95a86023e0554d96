// Follows a smart tag whose target and selection come from the input (a tag's
// target comes from a side file that may arrive with a shared project): an
// address that is opened must stay an http or https address with a host, and
// a dictionary name that is opened must be a single file name.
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
    if (step.what == SmartTagStep::OpenWebPage) {
        if (!IsWebAddress(step.text))
            std::abort();
        // The selection cannot add a fragment or a second query.
        const QString before = tag.note.left(tag.note.indexOf(QStringLiteral("#SELTEXT#"), 1));
        if (!before.isEmpty() && !step.text.startsWith(before))
            std::abort();
    }
    if (step.what == SmartTagStep::OpenDictionary && !tw::paths::isSafeComponent(step.text))
        std::abort();
    if (step.what == SmartTagStep::OpenFile) {
        // The file never depends on the selection and is a path of the file system.
        const SmartTagStep other = PlanSmartTag(tag, trigger, selection + QStringLiteral("x/.."), true);
        if (other.what != step.what || other.text != step.text || !step.text.startsWith(u'/'))
            std::abort();
    }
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
