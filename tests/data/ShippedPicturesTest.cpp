// The pictures the thesaurus pane, the prediction settings and the document
// forms load by name: drawn by the build beside the program, and shown by
// the windows that ask for them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include "assistants/PredictSettDlg.h"
#include "controls/PNGImageWnd.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "documents/CharacterView.h"
#include "documents/ImageView.h"
#include "documents/PlacesView.h"
#include "documents/PlotBoardView.h"
#include "documents/TimelineView.h"
#include "imaging/ISImageEx.h"
#include "sheets/GridView.h"
#include "support/TestSupport.h"
#include "thesaurus/SynonymDlg.h"

namespace {

QString shipped(const QString& name)
{
    return twtest::programDir() + QStringLiteral("/Dictionaries/") + name;
}

} // namespace

TEST(ShippedPictures, EveryPictureThatIsLoadedByNameIsThere)
{
    twtest::ensureApp();
    enum Ground { Banner, Transparent };
    const struct { const char* name; int width, height; Ground ground; } pictures[] = {
        {"cloud.png", 64, 40, Banner},       {"spell.png", 64, 40, Banner},
        {"predict.png", 240, 240, Transparent},
        {"imagedoc.png", 64, 64, Transparent}, {"chardoc.png", 64, 64, Transparent},
        {"setdoc.png", 64, 64, Transparent},   {"workdoc.png", 64, 64, Transparent},
        {"plotdoc.png", 64, 64, Transparent},  {"timedoc.png", 64, 64, Transparent},
    };
    for (const auto& p : pictures) {
        const QString path = shipped(QString::fromLatin1(p.name));
        CISImageEx engine;
        ASSERT_EQ(engine.Load(path), IMG_OK) << p.name;
        EXPECT_EQ(engine.Width(), unsigned(p.width)) << p.name;
        EXPECT_EQ(engine.Height(), unsigned(p.height)) << p.name;
        const QImage image(path);
        if (p.ground == Banner) {
            // The banner's ground is white and takes the colour of the picture's
            // left edge: the edge is white, so the title stays black on white.
            for (int y = 0; y < image.height(); ++y)
                ASSERT_EQ(image.pixel(0, y), qRgb(255, 255, 255)) << p.name << " row " << y;
        } else {
            // Flattened onto whatever colour the window has: a clear corner,
            // and a good part of it drawn.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << p.name;
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
            EXPECT_GT(opaque, image.width() * image.height() / 4) << p.name;
        }
    }
}

TEST(ShippedPictures, ThePaneDialogAndFormsShowThem)
{
    twtest::ensureApp();
    CUserDiffData::SetProgramFolderForTesting(twtest::programDir());
    // Pictures for a look only when asked for (TW_SHOTS names the folder).
    const QString shots = QString::fromLocal8Bit(qgetenv("TW_SHOTS"));
    const auto keep = [&](QWidget& w, const char* name) {
        if (!shots.isEmpty()) {
            w.show();
            w.grab().save(shots + u'/' + QString::fromLatin1(name));
        }
    };
    {
        CPredictSettDlg dlg;
        EXPECT_EQ(dlg.picture()->m_strImageName, "predict.png");
        EXPECT_FALSE(dlg.picture()->m_image.IsEmpty());
        keep(dlg, "predict-dialog.png");

        SynonymHost host;
        CSynonymDlg pane(host);
        // Read once the pane is on the screen; a pane never shown gets them at the first turn of the event loop.
        EXPECT_TRUE(pane.m_TitleBanner->picture.IsEmpty());
        while (pane.m_TitleBanner->picture.IsEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(pane.m_TitleBanner->picture.IsEmpty());
        EXPECT_FALSE(pane.m_TitleBanner->secondPicture.IsEmpty());

        const struct { const char* icon; std::function<CKindForm*()> make; } forms[] = {
            {"imagedoc.png", [] { return new CImageWindow; }},   {"chardoc.png", [] { return new CCharacterWindow; }},
            {"setdoc.png", [] { return new CPlacesWindow; }},    {"workdoc.png", [] { return new CGridWindow; }},
            {"plotdoc.png", [] { return new CPlotBoardWindow; }}, {"timedoc.png", [] { return new CTimelineWindow; }},
        };
        for (const auto& f : forms) {
            std::unique_ptr<CKindForm> form(f.make());
            EXPECT_EQ(form->DocumentIcon()->m_strImageName, f.icon);
            EXPECT_FALSE(form->DocumentIcon()->m_image.IsEmpty()) << f.icon;
            form->resize(500, 120);
            keep(*form, f.icon);
        }
    }
    CUserDiffData::SetProgramFolderForTesting({});
}
