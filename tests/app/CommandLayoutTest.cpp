// The user's toolbar and key layout without windows: user toolbars and their
// numbers, moving buttons, the taken-key rule and the settings form.
#include <gtest/gtest.h>

#include "app/CommandLayout.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

CommandLayout standardLayout()
{
    CommandLayout layout;
    layout.AddBuiltInToolbar("Standard", "Standard", {57600, 57601, 0, 57664});
    layout.AddBuiltInToolbar("ManuscriptBar", "Manuscript", {32823, 32827});
    return layout;
}

QKeySequence key(const char* text)
{
    return QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
}

} // namespace

TEST(CommandLayout, UserToolbarsTakeTheFreeNumbersUpToTen)
{
    CommandLayout layout = standardLayout();
    for (int i = 0; i < CommandLayout::kMaxUserToolbars; ++i) {
        const ToolbarSpec* spec = layout.NewUserToolbar(QString());
        ASSERT_NE(spec, nullptr) << i;
        EXPECT_EQ(spec->userId, CommandLayout::kFirstUserToolbarId + i);
        EXPECT_EQ(spec->name, QStringLiteral("UserToolbar%1").arg(59432 + i));
        EXPECT_EQ(spec->title, QStringLiteral("Custom %1").arg(i + 1));
    }
    QString error;
    EXPECT_EQ(layout.NewUserToolbar("Eleventh", &error), nullptr);
    EXPECT_TRUE(error.contains("10")) << error.toStdString();

    // A deleted number is given again; built-in toolbars are neither renamed nor deleted.
    ASSERT_TRUE(layout.DeleteUserToolbar("UserToolbar59434"));
    EXPECT_FALSE(layout.DeleteUserToolbar("Standard"));
    const ToolbarSpec* again = layout.NewUserToolbar("Drafting");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->userId, 59434);

    const struct { const char* name; const char* title; bool ok; } renames[] = {
        {"UserToolbar59434", "Revising", true},
        {"UserToolbar59434", "  ", false},          // no name
        {"UserToolbar59434", "custom 1", false},    // another toolbar's, in any letter case
        {"UserToolbar59434", "standard", false},
        {"Standard", "Mine", false},                // built-in
        {"UserToolbar59999", "Nowhere", false},
    };
    for (const auto& r : renames)
        EXPECT_EQ(layout.RenameUserToolbar(r.name, r.title), r.ok) << r.name << " " << r.title;
    EXPECT_EQ(layout.Find("UserToolbar59434")->title, "Revising");
    // A new toolbar may not take a title in use either.
    EXPECT_EQ(layout.NewUserToolbar("Revising"), nullptr);
}

TEST(CommandLayout, ButtonsMoveCopyAndReset)
{
    CommandLayout layout = standardLayout();
    const QString mine = layout.NewUserToolbar("Mine")->name;
    ASSERT_TRUE(layout.InsertButton(mine, -1, 57664));
    ASSERT_TRUE(layout.InsertButton(mine, 0, 32823));
    EXPECT_EQ(layout.Find(mine)->buttons, (QList<int>{32823, 57664}));
    // The same command again moves it rather than showing it twice.
    ASSERT_TRUE(layout.InsertButton(mine, 0, 57664));
    EXPECT_EQ(layout.Find(mine)->buttons, (QList<int>{57664, 32823}));

    const struct { const char* from; int index; const char* to; int at; bool copy; QList<int> fromAfter, toAfter; } moves[] = {
        // along the Standard toolbar: "Open" to the end
        {"Standard", 1, "Standard", -1, false, {57600, 0, 57664, 57601}, {57600, 0, 57664, 57601}},
        // "New" copied onto Mine's front
        {"Standard", 0, "Mine", 0, true, {57600, 0, 57664, 57601}, {57600, 57664, 32823}},
        // the separator moved onto Mine's end
        {"Standard", 1, "Mine", -1, false, {57600, 57664, 57601}, {57600, 57664, 32823, 0}},
    };
    for (const auto& m : moves) {
        const QString to = m.to == QLatin1String("Mine") ? mine : QString::fromLatin1(m.to);
        ASSERT_TRUE(layout.MoveButton(m.from, m.index, to, m.at, m.copy)) << m.from << m.index;
        EXPECT_EQ(layout.Find(m.from)->buttons, m.fromAfter) << m.from << m.index;
        EXPECT_EQ(layout.Find(to)->buttons, m.toAfter) << m.from << m.index;
    }
    EXPECT_FALSE(layout.MoveButton("Standard", 9, mine, 0, false));
    EXPECT_FALSE(layout.IsDefault("Standard"));
    ASSERT_TRUE(layout.RemoveButton("Standard", 0));
    ASSERT_TRUE(layout.ResetToolbar("Standard"));
    EXPECT_TRUE(layout.IsDefault("Standard"));
    EXPECT_FALSE(layout.ResetToolbar(mine));
}

TEST(CommandLayout, AKeyIsTakenInTheSameWindowOnly)
{
    const QList<KeyOwner> owners = {
        {57600, "New", QString(), {key("Ctrl+N")}},
        {32829, "Save Project", QString(), {key("Ctrl+Shift+S")}},
        {40001, "Find", "view", {key("Ctrl+F")}},
        {40002, "Chord", "view", {key("Ctrl+K, Ctrl+C")}},
        {50001, "Grid Copy", "grid", {key("Ctrl+G")}},
    };
    const struct { const char* key; const char* context; int except; int takenBy; } cases[] = {
        {"Ctrl+N", "", 0, 57600},         // a frame command's
        {"Ctrl+N", "", 57600, 0},         // its own key again
        {"Ctrl+N", "view", 0, 57600},     // frame keys work in every view
        {"Ctrl+F", "", 0, 40001},         // the active view's keys work in the frame
        {"Ctrl+F", "grid", 0, 0},         // another view is never active at the same time
        {"Ctrl+G", "view", 0, 0},
        {"Ctrl+K", "", 0, 40002},         // the start of another command's chord
        {"Ctrl+K, Ctrl+C, Ctrl+X", "", 0, 40002},
        {"Ctrl+Shift+N", "", 0, 0},
        {"Alt+F7", "", 0, 0},
    };
    for (const auto& c : cases) {
        const auto owner = CommandLayout::TakenBy(owners, key(c.key), QString::fromLatin1(c.context), c.except);
        EXPECT_EQ(owner ? owner->id : 0, c.takenBy) << c.key << " in '" << c.context << "'";
    }
}

TEST(CommandLayout, KeysKeepTheirDefaultsApartFromTheChanges)
{
    CommandLayout layout;
    layout.SetDefaultKeys(57600, {key("Ctrl+N")});
    layout.SetKeys(57600, {key("Ctrl+N"), key("Alt+N"), key("Alt+N"), QKeySequence()});
    EXPECT_EQ(layout.Keys(57600), (QList<QKeySequence>{key("Ctrl+N"), key("Alt+N")}));
    EXPECT_EQ(layout.ChangedKeys().size(), 1);
    // Back to the default: no longer a change.
    layout.SetKeys(57600, {key("Ctrl+N")});
    EXPECT_TRUE(layout.ChangedKeys().isEmpty());
    // Every key taken away is a change that is kept.
    layout.SetKeys(57600, {});
    EXPECT_TRUE(layout.Keys(57600).isEmpty());
    EXPECT_EQ(layout.ChangedKeys().size(), 1);
    layout.ResetKeys();
    EXPECT_EQ(layout.Keys(57600), QList<QKeySequence>{key("Ctrl+N")});
}

TEST(CommandLayout, SettingsFormRoundTripsAndSkipsWhatItDoesNotUnderstand)
{
    twtest::TempDir dir;
    tw::Settings::setFile(dir.file("Writer.ini"));
    {
        CommandLayout layout = standardLayout();
        layout.SetDefaultKeys(57600, {key("Ctrl+N")});
        layout.SetDefaultKeys(32823, {key("F5")});
        const QString mine = layout.NewUserToolbar(QStringLiteral("Mine \"quoted\" | ; ,"))->name;
        layout.InsertButton(mine, -1, 57664);
        layout.InsertButton(mine, -1, 0);
        layout.InsertButton("Standard", -1, 32823);
        layout.SetKeys(57600, {key("Ctrl+Alt+N"), key("Ctrl+K, Ctrl+N")});
        layout.SetKeys(32823, {});
        ASSERT_TRUE(layout.Save());
    }
    CommandLayout restored = standardLayout();
    restored.SetDefaultKeys(57600, {key("Ctrl+N")});
    restored.SetDefaultKeys(32823, {key("F5")});
    restored.Load();
    ASSERT_EQ(restored.Toolbars().size(), 3);
    EXPECT_EQ(restored.Find("Standard")->buttons, (QList<int>{57600, 57601, 0, 57664, 32823}));
    EXPECT_TRUE(restored.IsDefault("ManuscriptBar"));
    const ToolbarSpec* mine = restored.Find("UserToolbar59432");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->title, QStringLiteral("Mine \"quoted\" | ; ,"));
    EXPECT_EQ(mine->buttons, (QList<int>{57664, 0}));
    EXPECT_EQ(restored.Keys(57600), (QList<QKeySequence>{key("Ctrl+Alt+N"), key("Ctrl+K, Ctrl+N")}));
    EXPECT_TRUE(restored.Keys(32823).isEmpty());
    EXPECT_TRUE(restored.ChangedKeys().contains(32823));

    // Damaged or foreign forms: nothing breaks, what is understood is taken.
    QString longList;
    for (int i = 1; i <= 300; ++i)
        longList += QString::number(i) + u',';
    longList.chop(1);
    const struct { QString text; bool ok; int users; int standardButtons; } forms[] = {
        {"not json", false, 1, 5},
        {"{\"an\":\"object\"}", false, 1, 5},
        // a built-in toolbar the form does not name keeps its buttons
        {"[]", true, 0, 5},
        {"[1, \"x\", null, {\"user\": 59431, \"buttons\": [1]}, {\"user\": 59442}]", true, 0, 5},
        {"[{\"user\": 59433, \"title\": \"A\"}, {\"user\": 59433, \"title\": \"B\"}]", true, 1, 5},
        {"[{\"name\": \"Nonesuch\", \"buttons\": [1]}, {\"name\": \"Standard\", \"buttons\": [-1, 2.5, 7, 7, 0, 0, \"8\"]}]",
         true, 0, 3},
        {"[{\"name\": \"Standard\", \"buttons\": [" + longList + "]}]", true, 0, CommandLayout::kMaxButtons},
        {"[{\"user\": 59441}, {\"user\": 59432, \"title\": \"Custom 10\"}]", true, 2, 5},
    };
    for (const auto& f : forms) {
        CommandLayout layout = standardLayout();
        layout.NewUserToolbar("Before");
        layout.InsertButton("Standard", -1, 99);
        EXPECT_EQ(layout.ReadToolbars(f.text), f.ok) << f.text.toStdString();
        EXPECT_EQ(layout.UserToolbarCount(), f.users) << f.text.toStdString();
        EXPECT_EQ(layout.Find("Standard")->buttons.size(), f.standardButtons) << f.text.toStdString();
        QStringList titles;
        for (const ToolbarSpec& t : layout.Toolbars()) {
            EXPECT_FALSE(titles.contains(t.title, Qt::CaseInsensitive)) << t.title.toStdString();
            titles << t.title;
        }
    }
    const struct { const char* text; bool ok; int changed; } keyForms[] = {
        {"[]", false, 1},
        {"{\"57600\": \"Ctrl+N\", \"abc\": [\"Ctrl+A\"], \"-4\": [\"Ctrl+B\"], \"32823\": [\"\", 5, \"Ctrl+Q\"]}", true, 1},
    };
    for (const auto& f : keyForms) {
        CommandLayout layout;
        layout.SetKeys(1, {key("F2")});
        EXPECT_EQ(layout.ReadKeys(QString::fromLatin1(f.text)), f.ok) << f.text;
        EXPECT_EQ(layout.ChangedKeys().size(), f.changed) << f.text;
    }
    // A key text that names no key, or would not read back the same, is dropped.
    CommandLayout keys;
    ASSERT_TRUE(keys.ReadKeys(QStringLiteral("{\"7\": [\"Ctrl+A\uFFFDt+N\", \"Ctrl+Nonesuch\", \"Ctrl+Q\"]}")));
    EXPECT_EQ(keys.Keys(7), QList<QKeySequence>{key("Ctrl+Q")});
    tw::Settings::setFile(dir.file("unused.ini"));
}
