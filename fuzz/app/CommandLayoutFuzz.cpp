// Reads arbitrary text as the toolbar and key layout kept in the settings:
// a damaged or foreign form must give a layout within its limits (at most
// ten user toolbars with their own numbers, a capped number of buttons),
// never a crash; what was read is written and read back to the same form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/CommandLayout.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CommandLayout layout;
    layout.AddBuiltInToolbar(QStringLiteral("Standard"), QStringLiteral("Standard"), {57600, 57601, 0, 57664});
    layout.ReadToolbars(text);
    layout.ReadKeys(text);
    if (layout.UserToolbarCount() > CommandLayout::kMaxUserToolbars)
        std::abort();
    for (const ToolbarSpec& t : layout.Toolbars())
        if (t.buttons.size() > CommandLayout::kMaxButtons ||
            (t.IsUser() && (t.userId < CommandLayout::kFirstUserToolbarId || t.userId > CommandLayout::kLastUserToolbarId)))
            std::abort();
    CommandLayout again;
    again.AddBuiltInToolbar(QStringLiteral("Standard"), QStringLiteral("Standard"), {57600, 57601, 0, 57664});
    again.ReadToolbars(layout.ToolbarsText());
    again.ReadKeys(layout.KeysText());
    if (again.ToolbarsText() != layout.ToolbarsText() || again.KeysText() != layout.KeysText())
        std::abort();
    return 0;
}

// A layout the program itself writes: a user toolbar with buttons, the
// Standard toolbar changed, and a command with two keys.
std::vector<std::string> twFuzzSeeds()
{
    CommandLayout layout;
    layout.AddBuiltInToolbar(QStringLiteral("Standard"), QStringLiteral("Standard"), {57600, 57601, 0, 57664});
    const ToolbarSpec* user = layout.NewUserToolbar(QStringLiteral("Drafting"));
    if (user) {
        const QString name = user->name;
        layout.InsertButton(name, -1, 32817);
        layout.InsertButton(name, -1, 32818);
    }
    layout.RemoveButton(QStringLiteral("Standard"), 1);
    layout.SetKeys(32817, {QKeySequence(QStringLiteral("Ctrl+Shift+D")), QKeySequence(QStringLiteral("F12"))});
    return {layout.ToolbarsText().toStdString(), layout.KeysText().toStdString()};
}
