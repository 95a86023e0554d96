// Follows a smart tag whose target and selection come from the input (a tag's
// target comes from a side file that may arrive with a shared project): an
// address that is opened must stay an http or https address with a host, and
// a dictionary name that is opened must be a single file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "editor/SmartTagAction.h"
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
    if (step.what == SmartTagStep::OpenFile && step.text.contains(selection) && !selection.isEmpty() &&
        !tag.note.contains(selection))
        std::abort();
    return 0;
}
