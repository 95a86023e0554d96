// Screenshots of the highlighted manuscript and the spelling exceptions
// dialog, taken only when TW_SHOTS_DIR names a folder (run under Xvfb with the
// xcb platform).
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "assistants/LiveCorpus.h"
#include "editor/CSpellExceptions.h"
#include "editor/EditorTestSupport.h"
#include "language/PosLexicon.h"

using namespace edtest;

namespace {

void shoot(QWidget& w, const QString& name)
{
    w.show();
    w.raise();
    w.activateWindow();
    QTest::qWait(400);
    const QRect frame = w.frameGeometry();
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_TRUE(shot.save(QDir(qEnvironmentVariable("TW_SHOTS_DIR")).filePath(name)));
}

struct ShotLexicon : CPosLexicon {
    ShotLexicon() : CPosLexicon(false)
    {
        const struct { const char* w; std::initializer_list<uint8_t> tags; } words[] = {
            {"harbour", {21}}, {"boat", {21}}, {"boats", {24}}, {"water", {21, 49}}, {"rope", {21}},
            {"Elinor", {22}}, {"slowly", {29}}, {"quietly", {29}}, {"painted", {40, 38}}, {"tied", {40, 38}},
            {"old", {16}}, {"grey", {16}}, {"cold", {16}}, {"walked", {38}}, {"said", {38}}, {"looked", {38}},
            {"was", {37}}, {"were", {37}}, {"is", {37}}, {"go", {37}}, {"the", {47}}, {"a", {47}}, {"to", {47}},
            {"she", {47}}, {"her", {47}}, {"we", {47}}, {"should", {47}}, {"there", {47}}, {"and", {47}},
            {"at", {47}}, {"it", {47}}, {"in", {47}}, {"of", {47}}, {"just", {29}}, {"very", {29}}, {"up", {29}},
            {"nodded", {38}}, {"gone", {40}}, {"then", {29}}, {"silence", {21}}, {"day", {21}}, {"life", {21}},
        };
        for (const auto& e : words) {
            uint8_t t[5] = {};
            size_t i = 0;
            for (uint8_t x : e.tags)
                t[i++] = x;
            m_Words.AddTaggedWord(e.w, 0, uint32_t(e.tags.size()), t);
        }
    }
};

const char kScene[] =
    "The old grey boats were tied up in the harbour, and the water was very cold.\n"
    "\xE2\x80\x9CWe should go,\xE2\x80\x9D Elinor said quietly. She nodded and walked slowly to the boat\xE2\x80\x94"
    "the rope was painted red and there was just silence in the harbour at the end of the long, long day, "
    "when the gulls had gone and the last of the fishermen had walked up the hill towards the village lights.\n"
    "It was a day in the life of a man. Then she lookked at the boatz.\n";

} // namespace

TEST(StyleShots, HighlightedManuscript)
{
    if (qEnvironmentVariableIsEmpty("TW_SHOTS_DIR"))
        GTEST_SKIP() << "TW_SHOTS_DIR not set";
    twtest::TempDir dir;
    RecordingHost host;
    ProjectModel project;
    host.project = &project;
    LiveCorpus corpus;
    ShotLexicon lexicon;
    editorHost().styleCorpus = [&]() -> const LiveCorpus* { return &corpus; };
    editorHost().styleLexicon = [&]() -> const CPosLexicon* { return &lexicon; };
    project.m_Keywords.SetCategoryWords(1, QStringLiteral("harbour"));
    const struct { int mode, spelling; const char* name; } shots[] = {
        {3, 1, "mode3-pos-underline.png"}, {4, 0, "mode4-articles-nouns.png"}, {6, 2, "mode6-passive-red.png"},
        {7, 0, "mode7-readability.png"}, {8, 0, "mode8-sticky.png"}, {9, 0, "mode9-weak.png"},
        {1, 1, "mode1-keywords.png"},
    };
    for (const auto& s : shots) {
        CQuorvelWriterView view(2);
        ASSERT_TRUE(view.OpenDocument(dir.write(QStringLiteral("Texts/Scene.txt"), kScene)));
        view.resize(900, 300);
        view.m_HighlightMode = s.mode;
        view.m_SpellingMode = s.spelling;
        view.Rehighlight();
        ASSERT_TRUE(highlighted(view));
        shoot(view, QString::fromLatin1(s.name));
    }

    CSpellExceptions dlg;
    dlg.m_Word = QStringLiteral("Elinor");
    dlg.m_Exceptions = QStringLiteral("boatz, Kestrel, lookked");
    dlg.OnAdd();
    shoot(dlg, QStringLiteral("spelling-exceptions.png"));
}
