// The shipped prompt templates as the build stored them beside the program,
// and the rules of their readable source.
#include <gtest/gtest.h>

#include <set>

#include "TemplateSource.h"
#include "ai/AiPanelPrompt.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"

namespace {

// Totals are gathered over the whole list and checked after the loop, because no single template
// has to show every feature: one with commands and another with example answers are enough
// together. The second half parses the readable source and compares it with the loaded list, so a
// stored file that no longer matches its source fails here.
TEST(ShippedTemplates, ReadBackWithGroupsDescriptionsCommandsAndPlaceholders)
{
    std::vector<tw::AiGlobalTemplate> list;
    ASSERT_TRUE(tw::LoadGlobalTemplates(list, twtest::programDir() + QStringLiteral("/AISettings/GlobalTemplate.tpl")));
    ASSERT_FALSE(list.empty());
    std::set<std::string> groups;
    bool ungrouped = false, commands = false, defaultChoice = false, examples = false;
    QString placeholders;
    for (const tw::AiGlobalTemplate& t : list) {
        EXPECT_FALSE(t.name.empty());
        EXPECT_FALSE(t.description.empty()) << t.name;
        // Both arms are cast to void because a conditional expression needs one common type, and
        // an assignment and an insert give different ones.
        t.group.empty() ? void(ungrouped = true) : void(groups.insert(t.group));
        const tw::PanelTemplate p = tw::ReadPanelTemplate(t);
        EXPECT_FALSE(p.userPrompt.isEmpty()) << t.name;
        EXPECT_EQ(p.info.isEmpty(), p.commands.isEmpty()) << t.name;   // the choices are labelled
        commands = commands || !p.commands.isEmpty();
        defaultChoice = defaultChoice || p.commands.contains(QStringLiteral("<default>"));
        examples = examples || !p.assistantText.isEmpty();
        for (const tw::AiTemplateBlock& b : t.blocks)
            placeholders += b.text;
    }
    EXPECT_TRUE(groups.count("Favorites"));
    EXPECT_GE(groups.size(), 2u);
    EXPECT_TRUE(ungrouped);
    EXPECT_TRUE(commands && defaultChoice && examples);
    // The search runs over the block texts of all templates joined together, so a placeholder
    // passes if at least one template uses it.
    for (const char* p : {"<selected_text>", "<full_text>", "<previous_text>", "<full_previous_text>", "{command}"})
        EXPECT_TRUE(placeholders.contains(QLatin1String(p))) << p;

    // The file is what the program's writer makes of the source, byte for byte.
    std::string source, error;
    ASSERT_TRUE(tw::readWholeFile(twtest::sourceDir() + QStringLiteral("/data/AISettings/GlobalTemplate.txt"), source));
    std::vector<tw::AiGlobalTemplate> parsed;
    ASSERT_TRUE(twdata::parseTemplateSource(source, parsed, &error)) << error;
    // Vectors compare element by element, so the order of the templates counts as well as their
    // contents.
    EXPECT_EQ(parsed, list);
}

TEST(TemplateSource, ReadsBlocksAndRefusesStrayText)
{
    std::vector<tw::AiGlobalTemplate> out;
    std::string error;
    // The source mixes the cases to be accepted: a note before the first title, a UTF-8 title that
    // comes out in Windows-1252 (C3 A9 becomes E9), an empty block, CR LF line ends and a last
    // line without an end.
    ASSERT_TRUE(twdata::parseTemplateSource("# note\n\n=== Caf\xC3\xA9\nGroup:\n  G1 \n\nUser:\nline 1\n\nline 2\n\n"
                                            "Comment:\nUser:\r\nlast\r\n=== B\nUser:\nx",
                                            out, &error)) << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "Caf\xE9");
    EXPECT_EQ(out[0].group, "G1");
    ASSERT_EQ(out[0].blocks.size(), 4u);
    // The block keeps the spaces of its line; only the group name taken from it is trimmed.
    EXPECT_EQ(out[0].blocks[0].text, "  G1 ");
    // The blank line inside the block stays, while the one before the next heading is cut off.
    EXPECT_EQ(out[0].blocks[1].text, "line 1\n\nline 2");
    EXPECT_EQ(out[0].blocks[2].text, "");
    EXPECT_EQ(out[0].blocks[3].text, "last");
    EXPECT_EQ(out[1].blocks[0].text, "x");

    // In order: text before any title, text between a title and its first block, an empty title, a
    // heading that opens no block, and a source without templates.
    const char* bad[] = {"text first\n=== A\nUser:\nx", "=== A\nstray\nUser:\nx", "=== \nUser:\nx",
                         "=== A\nSystem:\nx", "# only notes\n"};
    for (const char* src : bad) {
        // Cleared so that the message of the previous source cannot pass for one of this source.
        error.clear();
        EXPECT_FALSE(twdata::parseTemplateSource(src, out, &error)) << src;
        EXPECT_FALSE(error.empty()) << src;
    }
}

} // namespace
