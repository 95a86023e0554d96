// "Export as Image...": the type the chosen name gives, and every way an
// export can fail said aloud.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "controls/PictureExport.h"
#include "imaging/ImageFiles.h"
#include "imaging/ISImageEx.h"
#include "support/TestSupport.h"

TEST(PictureExport, WritesWhatTheNameSaysOrSaysWhyNot)
{
    twtest::TempDir dir;
    dir.write(QStringLiteral("taken.png"), "an older picture");
    const struct {
        const char* typed;
        const char* written;   // "" when nothing may be written
        int type;
        int answer;            // to a question; 0 when none may come
        const char* message;   // part of the one message shown; "" when none
    } cases[] = {
        {"plain.png", "plain.png", IMGTYPE_PNG, 0, ""},
        {"photo.JPG", "photo.JPG", IMGTYPE_JPEG, 0, ""},
        {"scan.bmp", "scan.bmp", IMGTYPE_BMP, 0, ""},
        {"bare", "bare.png", IMGTYPE_PNG, 0, ""},            // no extension: a PNG
        {"dotted.", "dotted.png", IMGTYPE_PNG, 0, ""},
        {"taken", "", IMGTYPE_PNG, tw::ui::IDNO, ""},        // "taken.png" exists: asked, kept
        {"taken", "taken.png", IMGTYPE_PNG, tw::ui::IDYES, ""},
        {"modern.webp", "", IMGTYPE_UNKNOWN, 0, "was not saved"},
        {"notes.txt", "", IMGTYPE_UNKNOWN, 0, "was not saved"},
        {"drawing.wmf", "", IMGTYPE_UNKNOWN, 0, "was not saved"},
        {"gone/plain.png", "", IMGTYPE_PNG, 0, "could not be saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = dir.file(QString::fromLatin1(c.typed));
        QString path = typed;
        EXPECT_EQ(PictureExportType(path), c.type);
        const QString written = dir.file(QString::fromLatin1(c.written));
        const std::string before = twtest::readFile(dir.file(QStringLiteral("taken.png")));
        tw::ui::Hooks hooks = tw::ui::hooks();
        hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{typed}; };
        const tw::ui::Hooks old = tw::ui::setHooks(hooks);
        std::vector<tw::ui::MessageBoxRequest> shown;
        bool ok = false;
        {
            twtest::MessageBoxRecorder boxes(c.answer ? std::vector<int>{c.answer} : std::vector<int>{});
            ok = ExportPictureAs(nullptr, QStringLiteral("sheet.png"), [] {
                QImage picture(40, 20, QImage::Format_RGB32);
                picture.fill(Qt::darkCyan);
                return picture;
            });
            shown = boxes.requests();
        }
        tw::ui::setHooks(old);
        EXPECT_EQ(ok, *c.written != 0);
        if (*c.written) {
            CISImageEx back;
            ASSERT_EQ(back.Load(written), IMG_OK);
            EXPECT_EQ(back.Width(), 40u);
            EXPECT_EQ(GetImageTypeFromFile(written) == IMGTYPE_JPEG, c.type == IMGTYPE_JPEG);
        } else {
            EXPECT_EQ(twtest::readFile(dir.file(QStringLiteral("taken.png"))), before);
        }
        const size_t questions = c.answer ? 1 : 0, messages = *c.message ? 1 : 0;
        ASSERT_EQ(shown.size(), questions + messages);
        if (messages) {
            EXPECT_TRUE(shown.back().text.contains(QString::fromLatin1(c.message))) << shown.back().text.toStdString();
            EXPECT_TRUE(shown.back().text.contains(typed.section(u'/', -1))) << shown.back().text.toStdString();
        }
        QFile::remove(written);
        if (QString::fromLatin1(c.written) == u"taken.png")
            dir.write(QStringLiteral("taken.png"), "an older picture");
    }
}
