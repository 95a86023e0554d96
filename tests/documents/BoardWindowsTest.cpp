// The image board, the character and place walls and the timeline. Pictures
// come in by every path: every kind the add dialogs offer that the image
// engine reads is added whatever its name; what cannot be read is named and
// nothing is marked; a picture far taller than wide goes in small enough for
// its file to be saved and opened again. Deleting what the writer made asks
// first, and the default answer keeps it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <webp/encode.h>

#include "controls/ColorWheel.h"
#include "controls/PresetImageDialog.h"
#include "documents/BoardDialogs.h"
#include "documents/BrowserDrop.h"
#include "documents/CharacterView.h"
#include "documents/ImageBoardWnd.h"
#include "documents/ImageView.h"
#include "documents/PlacesView.h"
#include "documents/PlannerWnd.h"
#include "documents/TimelineView.h"
#include "imaging/ISImageEx.h"
#include "imaging/ImageFiles.h"
#include "imaging/PictureFormats.h"
#include "platform/Archive.h"
#include "sheets/SheetHost.h"
#include "sheets/SheetUi.h"
#include "support/TestSupport.h"
#include "DialogEnding.h"

namespace {

// A placeable metafile with one red rectangle.
const std::string kMetafile(
    "\xd7\xcd\xc6\x9a\x00\x00\x00\x00\x00\x00\xc8\x00\x64\x00\xa0\x05\x00\x00\x00\x00\x1d\x52\x01\x00\x09\x00"
    "\x00\x03\x1e\x00\x00\x00\x01\x00\x07\x00\x00\x00\x00\x00\x07\x00\x00\x00\xfc\x02\x00\x00\xff\x00\x00\x00"
    "\x00\x00\x04\x00\x00\x00\x2d\x01\x00\x00\x07\x00\x00\x00\x1b\x04\x64\x00\xc8\x00\x00\x00\x00\x00\x03\x00"
    "\x00\x00\x00\x00",
    82);

// A picture file of the kind its suffix names.
std::string PictureBytes(const QString& suffix)
{
    CISImageEx picture;
    picture.Create(24, 16, 24);
    picture.Fill(0x3080C0);
    if (suffix == QLatin1String("wmf"))
        return kMetafile;
    if (suffix == QLatin1String("emf")) {   // the header of an enhanced metafile
        std::string emf(88, '\0');
        emf[0] = 1;
        emf.replace(40, 4, " EMF");
        return emf;
    }
    if (suffix == QLatin1String("webp")) {
        uint8_t* encoded = nullptr;
        const size_t n = WebPEncodeLosslessRGB(picture.Pixels(), int(picture.Width()), int(picture.Height()),
                                               int(picture.RowBytes()), &encoded);
        std::string webp(reinterpret_cast<const char*>(encoded), n);
        WebPFree(encoded);
        return webp;
    }
    std::string bytes;
    EXPECT_EQ(picture.SaveToDest(bytes, GetImageTypeFromExtension(QStringLiteral("x.") + suffix)), IMG_OK)
        << suffix.toStdString();
    return bytes;
}

// Every suffix a file filter names ("*.png" and the like), once.
QStringList SuffixesOf(const QString& filter)
{
    QStringList out;
    const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    for (auto it = pattern.globalMatch(filter); it.hasNext();) {
        const QString suffix = it.next().captured(1).toLower();
        if (!out.contains(suffix))
            out << suffix;
    }
    return out;
}

// One window that takes pictures: how many items it holds, whether it is
// marked, and its "Add Image" (or "Insert Thumbnail") command.
struct Window {
    const char* name;
    std::unique_ptr<QWidget> view;
    std::function<int()> count;
    std::function<bool()> modified;
    std::function<void()> addImage;
    std::function<void()> clearModified;
    std::function<void()> addAndSelect;     // one note, or one bar on the timeline, selected
    std::function<void()> deleteKey;        // the Delete key on the canvas
    std::function<void()> deleteCommand;    // "Delete Item"
};

class BoardWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        sheetHost().getItemInfo = [](const QString& p, int& marker, int& tag, int& kind) {
            marker = 0;
            tag = 0;
            kind = p.endsWith(QStringLiteral(".img")) ? 3 : p.endsWith(QStringLiteral(".chr")) ? 6
                 : p.endsWith(QStringLiteral(".plc")) ? 12 : 8;
            return QStringLiteral("Wall");
        };
        hooks = tw::ui::hooks();
        tw::ui::Hooks chosen = hooks;
        chosen.fileDialog = [this](const tw::ui::FileDialogRequest& r) {
            offered = r.filter;
            return QStringList{chosenPath};
        };
        tw::ui::setHooks(chosen);
    }
    void TearDown() override
    {
        sheetHost() = SheetHost();
        sheetui::setModalHook(nullptr);
        tw::ui::setHooks(hooks);
    }

    template <class Record>
    QString Write(const QString& name, Record& r)
    {
        tw::ArchiveWriter ar;
        r.Serialize(ar);
        return dir.write(name, ar.take());
    }

    // The image board, the character and place walls and the timeline.
    std::vector<Window> Windows()
    {
        std::vector<Window> out;
        CImageBoardData board;
        CCharacterData character;
        CPlacesData place;
        CPlannerData planner;
        auto boardWindow = [](const char* name, CBoardKindView* v, CImageBoardData& b) {
            v->resize(1000, 800);
            return Window{name, std::unique_ptr<QWidget>(v), [&b] { return b.GetCount(); },
                          [v] { return v->IsModified(); },
                          [v] { v->RunBoardCommand(boardcmd::ID_ADD_IMAGE); },
                          [&b] { b.m_bModified = 0; },
                          [v, &b] {
                              b.AddNoteItem(QStringLiteral("Meet at the mill"), 100, 100, 200, 80);
                              v->Canvas()->Canvas().SelectItem(b.GetCount() - 1);
                          },
                          [v] { QTest::keyClick(v->Canvas(), Qt::Key_Delete); },
                          [v] { v->RunBoardCommand(boardcmd::ID_DELETE_ITEM); }};
        };
        CImageView* image = CImageView::Open(Write(QStringLiteral("Boards/wall.img"), board), nullptr);
        out.push_back(boardWindow("image board", image, image->ImageDocument().Board()));
        CCharacterView* chr = CCharacterView::Open(Write(QStringLiteral("Characters/ada.chr"), character), nullptr);
        out.push_back(boardWindow("character wall", chr, chr->Record().m_board));
        CPlacesView* plc = CPlacesView::Open(Write(QStringLiteral("Places/mill.plc"), place), nullptr);
        out.push_back(boardWindow("place wall", plc, plc->PlacesDocument().Data().m_board));
        CTimelineView* tml = CTimelineView::Open(Write(QStringLiteral("Timelines/plot.tml"), planner), nullptr);
        tml->resize(1000, 800);
        out.push_back(Window{"timeline", std::unique_ptr<QWidget>(tml), [tml] { return tml->Planner().GetCount(); },
                             [tml] { return tml->IsModified(); },
                             [tml] { tml->RunCommand(timelinecmd::ID_THUMBNAIL); },
                             [tml] { tml->Planner().m_bModified = 0; },
                             [tml] {
                                 tml->Planner().AddItem(0x75DBFF, 2, 6, 1, 0)->m_strCaption = QStringLiteral("Storm");
                                 tml->PlannerWnd()->Canvas().m_nSelected = tml->Planner().GetCount() - 1;
                             },
                             [tml] { QTest::keyClick(tml->PlannerWnd(), Qt::Key_Delete); },
                             [tml] { tml->RunCommand(timelinecmd::ID_DELETE_ITEM); }});
        return out;
    }

    twtest::TempDir dir;
    tw::ui::Hooks hooks;
    QString chosenPath;
    QString offered;
};

} // namespace

// "Add Image" and "Insert Thumbnail" with a file of every kind their dialog
// offers: it offers every kind the image engine reads, and each is added; a
// kind it cannot read (an enhanced metafile, picked under "All files") is
// named, and then nothing is marked.
TEST_F(BoardWindowsTest, EveryKindTheDialogOffersIsAddedOrNamed)
{
    std::vector<Window> windows = Windows();
    const QStringList offeredKinds = SuffixesOf(tw::imaging::PictureOpenFilter());
    for (const char* s : {"bmp", "jpg", "jpeg", "pcx", "png", "tga", "tif", "tiff", "gif", "psd", "webp", "wmf"})
        ASSERT_TRUE(offeredKinds.contains(QLatin1String(s))) << s;
    EXPECT_FALSE(offeredKinds.contains(QStringLiteral("emf")));
    // "All Supported Image Files" names them all.
    const QString all = tw::imaging::PictureOpenFilter().section(QStringLiteral(";;"), 0, 0);
    EXPECT_TRUE(all.startsWith(QStringLiteral("All Supported Image Files (")));
    EXPECT_EQ(SuffixesOf(all), offeredKinds);
    const QStringList suffixes = offeredKinds + QStringList{QStringLiteral("emf")};
    for (const QString& suffix : suffixes) {
        chosenPath = dir.write(QStringLiteral("picture.") + suffix.toUpper(), PictureBytes(suffix));
        // What the image engine reads: every raster kind the dialog names,
        // and a metafile where the decoder draws them.
        CISImageEx probe;
        const bool readable = probe.Load(chosenPath) == IMG_OK && probe.Width() >= 2;
        if (suffix != QLatin1String("wmf") && suffix != QLatin1String("emf"))
            EXPECT_TRUE(readable) << suffix.toStdString();
        const QString shown = QStringLiteral("\"picture.%1\" is not added").arg(suffix.toUpper());
        for (Window& w : windows) {
            SCOPED_TRACE(testing::Message() << w.name << ", ." << suffix.toStdString());
            twtest::MessageBoxRecorder boxes;
            w.clearModified();
            const int before = w.count();
            offered.clear();
            w.addImage();
            EXPECT_EQ(SuffixesOf(offered), offeredKinds);
            EXPECT_EQ(w.count(), before + (readable ? 1 : 0));
            EXPECT_EQ(w.modified(), readable);
            if (readable) {
                EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
            } else {
                ASSERT_EQ(boxes.requests().size(), 1u);
                EXPECT_TRUE(boxes.lastText().contains(shown)) << boxes.lastText().toStdString();
            }
        }
    }
}

// A folder, a missing file, a damaged picture, a text named as a picture and
// a picture too thin to show, by "Add Image", the preset dialog's "Add" and a
// drop: each is named with its reason, and a window that got nothing is not
// marked. Dropped with a good picture, the good one comes in and the others
// are named in one message.
TEST_F(BoardWindowsTest, WhatCannotBeReadIsNamedAndNothingIsMarked)
{
    QDir().mkpath(dir.file(QStringLiteral("Portraits")));
    const std::string png = PictureBytes(QStringLiteral("png"));
    CISImageEx thin;
    thin.Create(1, 40, 24);
    std::string thinPng;
    ASSERT_EQ(thin.SaveToDest(thinPng, IMGTYPE_PNG), IMG_OK);
    const struct {
        QString path;
        const char* why;
    } cases[] = {
        {dir.file(QStringLiteral("Portraits")), "a folder"},
        {dir.file(QStringLiteral("gone.png")), "not there"},
        {dir.write(QStringLiteral("cut.png"), png.substr(0, png.size() / 2)), "damaged"},
        {dir.write(QStringLiteral("notes.png"), "Chapter one: the storm."), "damaged"},   // read as a PNG
        {dir.write(QStringLiteral("thin.png"), thinPng), "too small"},
    };
    std::vector<Window> windows = Windows();
    for (const auto& c : cases) {
        const QString name = QFileInfo(c.path).fileName();
        for (Window& w : windows) {
            SCOPED_TRACE(testing::Message() << w.name << ", " << name.toStdString());
            twtest::MessageBoxRecorder boxes;
            w.clearModified();
            chosenPath = c.path;
            w.addImage();
            EXPECT_EQ(w.count(), 0);
            EXPECT_FALSE(w.modified());
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("\"%1\" is not added").arg(name)));
            EXPECT_TRUE(boxes.lastText().contains(QLatin1String(c.why))) << boxes.lastText().toStdString();
            if (auto* v = dynamic_cast<CBoardKindView*>(w.view.get())) {
                sheetui::setModalHook([&](QDialog& d) {
                    static_cast<tw::CImageBrowserDlg&>(d).m_strResult = c.path;
                    return int(QDialog::Accepted);
                });
                v->RunBoardCommand(boardcmd::ID_ADD_PRESET);
                sheetui::setModalHook(nullptr);
                EXPECT_EQ(w.count(), 0);
                EXPECT_FALSE(w.modified());
                ASSERT_EQ(boxes.requests().size(), 2u);
                EXPECT_TRUE(boxes.lastText().contains(QLatin1String(c.why))) << boxes.lastText().toStdString();
            }
        }
    }
    // One drop of a good picture among the others.
    QList<QUrl> urls = {QUrl::fromLocalFile(dir.write(QStringLiteral("good.png"), png))};
    for (const auto& c : cases)
        urls << QUrl::fromLocalFile(c.path);
    QMimeData mime;
    mime.setUrls(urls);
    for (Window& w : windows) {
        auto* v = dynamic_cast<CBoardKindView*>(w.view.get());
        if (!v)
            continue;
        SCOPED_TRACE(w.name);
        twtest::MessageBoxRecorder boxes;
        EXPECT_TRUE(v->Canvas()->DropFiles(&mime, QPoint(300, 200)));
        EXPECT_EQ(w.count(), 1);
        EXPECT_TRUE(w.modified());
        ASSERT_EQ(boxes.requests().size(), 1u);
        for (const auto& c : cases)
            EXPECT_TRUE(boxes.lastText().contains(QFileInfo(c.path).fileName())) << boxes.lastText().toStdString();
        EXPECT_FALSE(boxes.lastText().contains(QStringLiteral("good.png")));
    }
}

// A picture far taller than wide, pasted, dropped as picture data or as a
// file, or inserted in the timeline: it comes in small enough to be stored
// (or is refused, and that is said), and every document saves and opens
// again with it.
TEST_F(BoardWindowsTest, ATallPictureIsStoredSmallEnoughToSaveAgain)
{
    const struct {
        int width, height;
        bool pasteKept;   // a pasted copy is made smaller, or refused (too thin then)
    } sizes[] = {{60, 33000, true}, {3, 70000, false}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        QImage tall(size.width, size.height, QImage::Format_RGB32);
        tall.fill(Qt::darkRed);
        const QString file = dir.file(QStringLiteral("tall.png"));
        ASSERT_TRUE(tall.save(file));
        QByteArray encoded;
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            encoded = f.readAll();
        }
        std::vector<Window> windows = Windows();
        for (Window& w : windows) {
            SCOPED_TRACE(w.name);
            twtest::MessageBoxRecorder boxes;
            std::vector<std::function<void()>> ways;
            if (auto* v = dynamic_cast<CBoardKindView*>(w.view.get())) {
                CImageBoardWnd* canvas = v->Canvas();
                ways.push_back([canvas, &tall] {   // paste
                    QGuiApplication::clipboard()->setImage(tall);
                    canvas->Paste();
                });
                ways.push_back([canvas, encoded] {   // a drop of picture data
                    QMimeData mime;
                    mime.setData(QStringLiteral("image/png"), encoded);
                    canvas->DropFiles(&mime, QPoint(300, 200));
                });
                ways.push_back([canvas, file] {   // a dropped file
                    QMimeData mime;
                    mime.setUrls({QUrl::fromLocalFile(file)});
                    canvas->DropFiles(&mime, QPoint(300, 200));
                });
            }
            chosenPath = file;
            ways.push_back(w.addImage);
            for (size_t i = 0; i < ways.size(); ++i) {
                const size_t said = boxes.requests().size();
                const int before = w.count();
                ways[i]();
                if (i == 0 && ways.size() > 1)   // the paste
                    EXPECT_EQ(w.count(), before + (size.pasteKept ? 1 : 0));
                if (w.count() == before)   // refused: that was said
                    EXPECT_EQ(boxes.requests().size(), said + 1) << "way " << i;
            }
            auto* kind = dynamic_cast<CSheetKindView*>(w.view.get());
            ASSERT_NE(kind, nullptr);
            QString error;
            const QString copy = dir.file(QStringLiteral("copy-") + QString::fromLatin1(w.name));
            EXPECT_TRUE(kind->Document().DoSave(copy, true, &error)) << error.toStdString();
            EXPECT_FALSE(error.contains(QStringLiteral("too large"))) << error.toStdString();
        }
    }
}

// "Delete Item" and the Delete key on a selected note or timeline item ask
// first: the default answer keeps it, Yes deletes it.
TEST_F(BoardWindowsTest, DeletingAsksFirstAndTheDefaultKeeps)
{
    std::vector<Window> windows = Windows();
    for (Window& w : windows) {
        for (const bool key : {true, false}) {
            for (const bool yes : {false, true}) {
                SCOPED_TRACE(testing::Message() << w.name << (key ? ", Delete key" : ", Delete Item")
                                                << (yes ? ", Yes" : ", the default"));
                w.addAndSelect();
                const int before = w.count();
                twtest::MessageBoxRecorder boxes(yes ? std::vector<int>{tw::ui::IDYES} : std::vector<int>{});
                (key ? w.deleteKey : w.deleteCommand)();
                ASSERT_EQ(boxes.requests().size(), 1u);
                EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("Delete the selected")))
                    << boxes.lastText().toStdString();
                EXPECT_EQ(w.count(), yes ? before - 1 : before);
            }
        }
    }
}

// The item properties dialog holds a typed label: its Cancel button, Escape
// and close box ask before they drop it. Yes keeps it as OK does, No drops
// it, Cancel goes back to editing; an untouched label closes at once.
TEST_F(BoardWindowsTest, TheLabelTypedInThePropertiesIsNotDroppedWithoutAQuestion)
{
    const struct {
        int answer;
        bool open;        // still open, the typed label in its edit
        int result;       // else how it ended
        const char* label;
    } answers[] = {
        {tw::ui::IDCANCEL, true, 0, ""},
        {tw::ui::IDYES, false, QDialog::Accepted, "Meet at the mill at dawn"},
        {tw::ui::IDNO, false, QDialog::Rejected, "Meet at the mill"},
    };
    for (const DialogEnding& way : DialogEndings()) {
        for (const auto& a : answers) {
            SCOPED_TRACE(testing::Message() << way.way << ", answer " << a.answer);
            BoardItemProperties props;
            props.label = QStringLiteral("Meet at the mill");
            CImagePropsDlg dlg(props);
            dlg.show();
            auto* label = dlg.findChild<QPlainTextEdit*>(QStringLiteral("label"));
            label->moveCursor(QTextCursor::End);
            QTest::keyClicks(label, QStringLiteral(" at dawn"));
            twtest::MessageBoxRecorder boxes({a.answer});
            way.end(dlg);
            ASSERT_EQ(boxes.requests().size(), 1u);
            // The one question before typed text goes: keeping it is the default.
            EXPECT_EQ(boxes.requests().front().buttonTexts,
                      QStringList({"Keep the changes", "Drop every change", "Keep editing"}));
            EXPECT_EQ(boxes.requests().front().type & 0xF00u, 0u);
            EXPECT_EQ(dlg.isVisible(), a.open);
            if (a.open) {
                EXPECT_EQ(label->toPlainText(), QStringLiteral("Meet at the mill at dawn"));
            } else {
                EXPECT_EQ(dlg.result(), a.result);
                if (a.result == QDialog::Accepted)
                    EXPECT_EQ(dlg.m_props.label, QString::fromLatin1(a.label));
            }
        }
        // Nothing typed: no question; a label box opened over a placeholder
        // shows it greyed, not as text to delete.
        {
            BoardItemProperties hinted;
            hinted.labelHint = QStringLiteral("<double-click to add label>");
            CImagePropsDlg dlg(hinted);
            dlg.show();
            auto* label = dlg.findChild<QPlainTextEdit*>(QStringLiteral("label"));
            EXPECT_EQ(label->toPlainText(), QString());
            EXPECT_EQ(label->placeholderText(), hinted.labelHint);
            twtest::MessageBoxRecorder boxes;
            way.end(dlg);
            EXPECT_TRUE(boxes.requests().empty()) << way.way;
        }
        BoardItemProperties props;
        props.label = QStringLiteral("Meet at the mill");
        CImagePropsDlg dlg(props);
        dlg.show();
        twtest::MessageBoxRecorder boxes;
        way.end(dlg);
        EXPECT_TRUE(boxes.requests().empty()) << way.way;
        EXPECT_FALSE(dlg.isVisible()) << way.way;
    }
}

namespace {

// Turns a dialog's colour wheel by a drag inside its square, as the mouse does.
void TurnWheel(QDialog& dialog)
{
    auto* wheel = dialog.findChild<tw::CColorWheelCtrl*>(QStringLiteral("wheel"));
    ASSERT_TRUE(wheel);
    wheel->grab();   // laid out as painted
    QPoint from, to;
    for (int y = 0; y < wheel->height() && to.isNull(); y += 2)
        for (int x = 0; x < wheel->width(); x += 2)
            if (wheel->dragModeAt(QPoint(x, y)) == 1) {
                if (from.isNull())
                    from = QPoint(x, y);
                else if ((QPoint(x, y) - from).manhattanLength() > 30)
                    to = QPoint(x, y);
            }
    ASSERT_FALSE(to.isNull());
    QTest::mousePress(wheel, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), wheel->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(wheel, &move);
    QTest::mouseRelease(wheel, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();   // the wheel's notice is queued
}

void Retype(QDialog& dialog, const char* field, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

// A change in any field of the item properties or the string dialog, not
// only a typed label, is asked about before Cancel or Escape drops it: Yes
// keeps it as OK does, No drops it, and a field set back as it opened asks
// nothing.
TEST_F(BoardWindowsTest, EveryFieldOfTheBoardDialogsIsAskedAboutBeforeItIsDropped)
{
    const struct {
        const char* name;
        int dialog;   // 0 an item's properties, 1 a string, 2 the canvas
        std::function<void(QDialog&)> change;
        std::function<bool(QDialog&)> kept;   // after Yes: the change came out
    } fields[] = {
        {"the text size", 0, [](QDialog& d) { Retype(d, "textSize", QStringLiteral("250")); },
         [](QDialog& d) { return static_cast<CImagePropsDlg&>(d).m_props.textSize == 250; }},
        {"the border", 0, [](QDialog& d) { d.findChild<QRadioButton*>(QStringLiteral("border"))->click(); },
         [](QDialog& d) { return static_cast<CImagePropsDlg&>(d).m_props.borderStyle == 1; }},
        {"the shadow", 0, [](QDialog& d) { d.findChild<QCheckBox*>(QStringLiteral("shadow"))->click(); },
         [](QDialog& d) { return static_cast<CImagePropsDlg&>(d).m_props.shadow == 1; }},
        {"the item's colour", 0, [](QDialog& d) { TurnWheel(d); },
         [](QDialog& d) { return static_cast<CImagePropsDlg&>(d).m_props.color != 0xFFFFFF; }},
        {"the rope size", 1, [](QDialog& d) { Retype(d, "ropeSize", QStringLiteral("150")); },
         [](QDialog& d) { return static_cast<CImageRopeDlg&>(d).m_nSize == 150; }},
        {"the string's colour", 1, [](QDialog& d) { TurnWheel(d); },
         [](QDialog& d) { return static_cast<CImageRopeDlg&>(d).m_crColor != 0xFFFFFF; }},
        {"the canvas background", 2, [](QDialog& d) { d.findChild<QRadioButton*>(QStringLiteral("solid"))->click(); },
         [](QDialog& d) { return static_cast<CImageCanvasDlg&>(d).m_nCorkboard == 0; }},
        {"the canvas colour", 2, [](QDialog& d) { TurnWheel(d); },
         [](QDialog& d) { return static_cast<CImageCanvasDlg&>(d).m_crColor != 0xFFFFFF; }},
    };
    const auto open = [](int dialog) -> std::unique_ptr<QDialog> {
        if (dialog == 2)
            return std::make_unique<CImageCanvasDlg>(0xFFFFFF, 1);
        if (dialog == 1)
            return std::make_unique<CImageRopeDlg>(0xFFFFFF, 100);
        BoardItemProperties props;
        props.label = QStringLiteral("Mill");
        props.color = 0xFFFFFF;
        return std::make_unique<CImagePropsDlg>(props);
    };
    for (const auto& f : fields) {
        for (const DialogEnding& way : DialogEndings()) {
            for (const int answer : QuestionAnswers()) {
                SCOPED_TRACE(testing::Message() << f.name << ", " << way.way << ", answer " << answer);
                std::unique_ptr<QDialog> dlg = open(f.dialog);
                dlg->show();
                f.change(*dlg);
                EndAskingAboutTheChange(*dlg, way, answer);
                if (answer == tw::ui::IDYES)
                    EXPECT_TRUE(f.kept(*dlg));
            }
        }
    }
    // A size typed and set back as it was is no change.
    for (const bool rope : {false, true}) {
        std::unique_ptr<QDialog> dlg = open(rope);
        dlg->show();
        Retype(*dlg, rope ? "ropeSize" : "textSize", QStringLiteral("250"));
        Retype(*dlg, rope ? "ropeSize" : "textSize", QStringLiteral("100"));
        twtest::MessageBoxRecorder boxes;
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        EXPECT_TRUE(boxes.requests().empty()) << (rope ? "rope" : "item");
        EXPECT_FALSE(dlg->isVisible());
    }
}

// The size the program gives (a new item's or string's 100) goes whole at the
// writer's first digits, typed or pasted; a size the writer set stays theirs.
TEST_F(BoardWindowsTest, TheProgramsSizeGivesWayToTheWritersFirstDigits)
{
    const struct {
        bool rope;
        int size;
        bool paste;
        const char* result;
    } cases[] = {
        {false, 100, false, "150"}, {false, 100, true, "150"}, {false, 120, false, "12050"},
        {true, 100, false, "150"},  {true, 100, true, "150"},  {true, 120, false, "12050"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rope ? "string" : "item") << " size " << c.size
                                        << (c.paste ? ", pasted" : ", typed"));
        std::unique_ptr<QDialog> dlg;
        if (c.rope) {
            dlg = std::make_unique<CImageRopeDlg>(0xFFFFFF, c.size);
        } else {
            BoardItemProperties props;
            props.label = QStringLiteral("Mill");
            props.textSize = c.size;
            dlg = std::make_unique<CImagePropsDlg>(props);
        }
        dlg->show();
        auto* edit = dlg->findChild<QLineEdit*>(QString::fromLatin1(c.rope ? "ropeSize" : "textSize"));
        ASSERT_TRUE(edit);
        edit->setFocus(Qt::TabFocusReason);
        edit->setCursorPosition(int(edit->text().size()));
        if (c.paste) {
            QApplication::clipboard()->setText(QStringLiteral("150"));
            QTest::keySequence(edit, QKeySequence::Paste);
        } else {
            QTest::keyClicks(edit, c.size == 100 ? QStringLiteral("150") : QStringLiteral("50"));
        }
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.result));
    }
}

// "Add Image" and "Insert Thumbnail" read the chosen file off the window
// thread: while the read is held (a pipe whose picture comes later) the
// window thread goes on answering (its timer fires, and hands the picture
// over), and the picture lands once the read is done.
TEST_F(BoardWindowsTest, TheWindowAnswersWhileAChosenPictureIsRead)
{
    const std::string png = PictureBytes(QStringLiteral("png"));
    std::vector<Window> windows = Windows();
    for (Window& w : windows) {
        SCOPED_TRACE(w.name);
        const QByteArray pipePath = dir.file(QStringLiteral("held-%1.png").arg(QString::fromLatin1(w.name).replace(u' ', u'-'))).toLocal8Bit();
        ASSERT_EQ(mkfifo(pipePath.constData(), 0600), 0);
        chosenPath = QString::fromLocal8Bit(pipePath);
        std::atomic<bool> answered { false };
        // Should the read hold the window thread, the timer cannot fire: the
        // pipe is closed empty after a while, so the test fails, not hangs.
        std::thread watchdog([&] {
            for (int i = 0; i < 500 && !answered.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!answered.load()) {
                const int writer = ::open(pipePath.constData(), O_WRONLY);
                if (writer >= 0)
                    ::close(writer);
            }
        });
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const int writer = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK);
            if (writer < 0)
                return;   // the worker has not opened it yet
            answered = true;
            timer.stop();
            EXPECT_EQ(::write(writer, png.data(), png.size()), ssize_t(png.size()));
            ::close(writer);
        });
        timer.start();
        twtest::MessageBoxRecorder boxes;
        w.clearModified();
        const int before = w.count();
        w.addImage();
        watchdog.join();
        EXPECT_TRUE(answered.load()) << "the window thread waited for the read";
        EXPECT_EQ(w.count(), before + 1);
        EXPECT_TRUE(w.modified());
        EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    }
}
