// Screenshots of the rich text window and the two text entry dialogs, taken
// only when TW_SHOTS_DIR names a folder (run under Xvfb with the xcb platform).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "ai/ChatStyles.h"
#include "ai/TextEntryDlg.h"
#include "ai/TextEntrySimpleDlg.h"
#include "ai/TextRendererWnd.h"

namespace {

// An unset variable and an empty one both give an empty string, which the test takes as the sign
// to skip.
QString shotsDir()
{
    return qEnvironmentVariable("TW_SHOTS_DIR");
}

// Grabs the screen area under the window rather than rendering the widget, so the frame is
// included but anything lying on top would be too. The wait runs the event loop so that the window
// can be mapped and painted first. A failed save ends this helper, not the calling test, which
// goes on to the next picture.
void shoot(QWidget& w, const QString& name)
{
    w.show();
    w.raise();
    w.activateWindow();
    QTest::qWait(400);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = w.frameGeometry();
    QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_TRUE(shot.save(QDir(shotsDir()).filePath(name)));
}

const QString kSample = QStringLiteral(
    "[###System:]You are a careful editor. // shown to the model first\n"
    "Keep the narrator's voice; answer in **short** paragraphs.\n"
    "[###User:]Read this scene:\n"
    "\t\"We should go,\" she said, *quietly*. The map (see https://example.org/map) was wrong.\n"
    "[###Block:]Chapter notes: the harbour scene\n"
    "[###Assistant:]The user_tag and the assistant agree: cut the second sentence.\n"
    "[###Comment:]Try again with more tension.");

} // namespace

TEST(RichTextShots, DialogsAndAnEmptyWindow)
{
    if (shotsDir().isEmpty())
        GTEST_SKIP() << "TW_SHOTS_DIR is not set";
    QDir().mkpath(shotsDir());

    tw::CTextEntryDlg templates;
    templates.m_TemplateText = kSample;
    templates.move(20, 20);
    templates.OnInitDialog();
    tw::TextRenderer& t = templates.m_TextWnd->m_Renderer;
    // Style 30 is defined before the text is loaded, with the label that the sample's [###Block:]
    // line uses.
    t.DefineStyle(30, tw::RGB(40, 90, 160), tw::RGB(255, 255, 255), true, 3, "Block:");
    templates.m_TextWnd->LoadFromString(kSample);
    t.RequestHighlight(0, t.CellCount());
    t.SetSelection(20, 38);
    shoot(templates, "template-editor-dark.png");
    // The next dialog opens at the same position, so this one is hidden before it is grabbed.
    templates.hide();

    // The dialog receives a pointer to this vector, so the vector is declared first and outlives
    // it.
    std::vector<tw::ChatBlock> blocks{{3, "Global rules: write in British English.\n// a comment line\n", 0},
                                      {1, "What does \"liminal\" mean?\n", 0},
                                      {2, "It means *on a threshold* - see https://en.wiktionary.org/wiki/liminal", 0}};
    tw::CTextEntrySimpleDlg blockEditor(&blocks);
    blockEditor.m_UserLabel = "Ann";
    blockEditor.m_AssistantLabel = "Muse";
    blockEditor.m_WindowTitle = "Global System Block";
    blockEditor.move(20, 20);
    blockEditor.OnInitDialog();
    tw::TextRenderer& b = blockEditor.m_TextWnd->m_Renderer;
    b.DefineStyle(30, tw::RGB(120, 60, 150), tw::RGB(255, 255, 255), true, 3, "Documents");
    b.AppendTag(30);
    b.AppendText("chapter-03.txt, notes.txt\n");
    b.AppendText("after the band");
    // The text was appended straight to the renderer, so the window is laid out again before the
    // picture is taken.
    blockEditor.m_TextWnd->Relayout();
    shoot(blockEditor, "block-editor-dark.png");
    blockEditor.hide();

    tw::TextRendererWnd empty;
    empty.resize(520, 200);
    empty.move(20, 20);
    empty.setWindowTitle("Rich text window");
    shoot(empty, "empty-light-window.png");
}
