// Draws the image board and the character and place sheets for screenshots
// (run under Xvfb):
//   documents_shot <folder> [program folder with the shipped pictures]
// writes board.png, character.png, place.png, the three board dialogs, and a
// board whose pictures cannot all be opened (placeholders.png with the
// message placeholders_message.png) and the message of a picture not added
// (not_added_message.png).
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "core/UserDiffData.h"
#include "documents/BoardDialogs.h"
#include "documents/CharacterView.h"
#include "documents/ImageBoardWnd.h"
#include "documents/ImageView.h"
#include "documents/PlacesView.h"
#include "itemviews/TraitsMultiWnd.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "sheets/GridMetrics.h"
#include "sheets/SheetHost.h"

namespace {

void save(QWidget* w, const QString& path)
{
    w->show();
    w->raise();
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = w->frameGeometry();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
}

// A little painted scene to pin on the boards.
void Scene(CISImageEx& picture, int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv((200 + seed * 40) % 360, 90, 240));
    sky.setColorAt(1, QColor::fromHsv((30 + seed * 40) % 360, 60, 250));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv((90 + seed * 50) % 360, 140, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.3, h * 1.05), w * 0.6, h * 0.45);
    p.setBrush(QColor(250, 230, 120));
    p.drawEllipse(QPointF(w * 0.75, h * 0.25), w * 0.08, w * 0.08);
    p.end();
    picture.FromQImage(image);
}

template <class Record>
QString Write(Record& r, const QString& path)
{
    tw::ArchiveWriter ar;
    r.Serialize(ar);
    tw::saveFileAtomic(path, ar.data());
    return path;
}

void FillBoard(CImageBoardData& board, int W, bool sheet)
{
    board.m_nWidth = W;
    board.m_nHeight = sheet ? 4 * W : 800;
    for (int i = 0; i < 3; ++i) {
        CISImageEx picture;
        Scene(picture, 400, 280, i);
        const int left = sheet ? 20 + (i % 2) * (W / 2 - 10) : 40 + i * 300;
        const int top = sheet ? 30 + i * (W / 3) : 60 + (i % 2) * 160;
        const int width = sheet ? W / 2 - 40 : 240;
        board.AddImageItem(QStringLiteral("scene%1.png").arg(i), picture, left, top, width, width * 7 / 10);
        board.GetAt(board.GetCount() - 1)->m_bShadow = 1;
        board.GetAt(board.GetCount() - 1)->m_strCaption =
            QStringList{QStringLiteral("The valley"), QStringLiteral("Mill at dusk"), QString()}[i];
    }
    board.GetAt(1)->m_nBorderStyle = 0;
    board.GetAt(1)->m_crColor = 0x9FCDBD;
    if (!sheet) {
        board.AddNoteItem(QStringLiteral("Who was at the mill on the night of the fire?"), 420, 460, 220, 100);
        board.AddNoteItem(QStringLiteral("Letter from Corwin, torn"), 720, 420, 180, 80);
        board.GetAt(4)->m_crColor = 0xB4E0F7;
        board.GetAt(4)->m_nBorderStyle = 1;
        board.GetAt(3)->m_bShadow = 1;
    } else {
        board.AddNoteItem(QStringLiteral("Scar above the left eye"), 30, W + W / 2, W / 2, 60);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tw::ui::installWidgetDefaults();   // the real message boxes
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    tw::Settings::setFile(tmp.filePath(QStringLiteral("settings.ini")));
    CUserDiffData::SetDocumentsRootForTesting(tmp.filePath(QStringLiteral("Documents")));
    if (argc > 2)
        CUserDiffData::SetProgramFolderForTesting(QString::fromLocal8Bit(argv[2]));
    GridMetrics::SetMenuFontHeight(QFontInfo(QApplication::font("QMenu")).pixelSize());
    sheetHost().getItemInfo = [](const QString& path, int& marker, int& tag, int& kind) {
        marker = 0;
        tag = 2;
        kind = 0;
        if (path.endsWith(QStringLiteral(".img")))
            return QStringLiteral("Evidence wall");
        if (path.endsWith(QStringLiteral(".chr")))
            return QStringLiteral("Ada Brightwater");
        return QStringLiteral("The Old Mill");
    };
    sheetHost().tagColor = [](int) { return uint32_t(0xA1A0F0); };

    // The image board.
    CImageBoardData board;
    FillBoard(board, 1200, false);
    board.m_ropes.m_nWidth = 1200;
    board.m_ropes.m_nHeight = 800;
    const int a = board.m_ropes.AddRope(0.25, 0.3, 0.02);
    board.m_ropes.GetAt(a)->Last()->x = 0.62;
    board.m_ropes.GetAt(a)->Last()->y = 0.62;
    const int b = board.m_ropes.AddRope(0.55, 0.3, 0.02);
    board.m_ropes.GetAt(b)->m_crColor = 0x30A040;
    board.m_ropes.GetAt(b)->Last()->x = 0.75;
    board.m_ropes.GetAt(b)->Last()->y = 0.58;
    for (int i = 0; i < 200; ++i)
        board.m_ropes.Step();
    const QString img = Write(board, tmp.filePath(QStringLiteral("wall.img")));
    CImageView* imageView = CImageView::Open(img, nullptr);
    imageView->resize(1240, 860);
    imageView->Canvas()->Canvas().m_pBoard->m_nSelected = 0;
    for (int i = 0; i < 220; ++i)
        imageView->Canvas()->Canvas().OnStringTimer();
    save(imageView, out + QStringLiteral("/board.png"));

    // The character sheet.
    CCharacterData c;
    c.m_strName = QStringLiteral("Ada Brightwater");
    c.m_strOtherNames = QStringLiteral("the Miller's daughter");
    c.m_strDescription = QStringLiteral("Tall, quiet and stubborn. Keeps her father's ledger and trusts nobody who "
                                        "came to the valley after the fire.\n\nWants to rebuild the mill.");
    c.m_archetype.AddItem(QStringLiteral("Sage"), 0xB4BF9A, 0, 0, 0);
    for (const char* t : {"brave", "stubborn", "loyal", "secretive"})
        c.m_traits.AddItem(QString::fromLatin1(t), 0x9FCDBD, 0, 0, 0);
    for (const char* t : {"curious", "reserved"})
        c.m_personality.AddItem(QString::fromLatin1(t), 0xE1A6BA, 0, 0, 0);
    for (const char* t : {"grey eyes", "scar above the eye"})
        c.m_physical.AddItem(QString::fromLatin1(t), 0x83B6F7, 0, 0, 0);
    c.m_custom.AddItem(QStringLiteral("find who set the fire"), 0x75DBFF, 0, 0, 0);
    FillBoard(c.m_board, 290, true);
    const QString chr = Write(c, tmp.filePath(QStringLiteral("ada.chr")));
    CCharacterView* characterView = CCharacterView::Open(chr, nullptr);
    characterView->resize(1240, 860);
    save(characterView, out + QStringLiteral("/character.png"));
    // Its "Wordsheet" page, at the size above and at a smaller usual one.
    {
        CGridData& sheet = characterView->Record().m_sheet;
        const char* rows[][2] = {{"Born", "1871, the valley"}, {"Height", "5 ft 9"}, {"Eyes", "grey"},
                                 {"Family", "father (miller), brother Tom"}, {"Fears", "fire, debt"}};
        sheet.SetHeaderText(1, 0, QStringLiteral("Fact"));
        sheet.SetHeaderText(2, 0, QStringLiteral("Value"));
        for (int r = 0; r < 5; ++r) {
            sheet.SetCellText(1, r + 1, QString::fromLatin1(rows[r][0]));
            sheet.SetCellText(2, r + 1, QString::fromLatin1(rows[r][1]));
        }
        CCharacterWindow* form = characterView->CharacterForm();
        form->m_tabs->m_nActiveTab = 1;
        emit form->m_tabs->notify(4, 3500);
        save(characterView, out + QStringLiteral("/character_wordsheet.png"));
        characterView->resize(1000, 700);
        save(characterView, out + QStringLiteral("/character_wordsheet_1000x700.png"));
    }

    // The place sheet.
    CPlacesData p;
    p.m_strDescription = QStringLiteral("An old water mill at the end of the valley road, burnt out in the winter "
                                        "of the great fire.");
    for (const char* t : {"gloomy", "damp", "abandoned"})
        p.m_mood.AddItem(QString::fromLatin1(t), 0xC0ABD8, 0, 0, 0);
    for (const char* t : {"smell of wet ash", "creaking wheel"})
        p.m_feels.AddItem(QString::fromLatin1(t), 0x8AE492, 0, 0, 0);
    p.m_sheet.SetHeaderText(1, 0, QStringLiteral("Room"));
    p.m_sheet.SetHeaderText(2, 0, QStringLiteral("State"));
    p.m_sheet.SetCellText(1, 1, QStringLiteral("Grain loft"));
    p.m_sheet.SetCellText(2, 1, QStringLiteral("collapsed"));
    p.m_sheet.SetCellText(1, 2, QStringLiteral("Wheel house"));
    p.m_sheet.SetCellText(2, 2, QStringLiteral("intact"));
    const QString plc = Write(p, tmp.filePath(QStringLiteral("mill.plc")));
    CPlacesView* placeView = CPlacesView::Open(plc, nullptr);
    placeView->resize(1240, 860);
    save(placeView, out + QStringLiteral("/place.png"));

    // The dialogs.
    CImageCanvasDlg canvasDlg(0x404040, 1);
    save(&canvasDlg, out + QStringLiteral("/canvas_dialog.png"));
    BoardItemProperties props;
    props.label = QStringLiteral("Mill at dusk");
    props.kind = 0;
    CImagePropsDlg propsDlg(props);
    save(&propsDlg, out + QStringLiteral("/properties_dialog.png"));
    CImageRopeDlg ropeDlg(0x2020FF, 100);
    save(&ropeDlg, out + QStringLiteral("/string_dialog.png"));

    // A board with a damaged picture and, under a smaller budget of pixels,
    // one past what a file may take: both open as placeholders, named in a
    // message; a picture added then is refused, and that is said.
    {
        CImageBoardData older;
        FillBoard(older, 1200, false);
        tw::ArchiveWriter ar;
        older.Serialize(ar);
        std::string bytes = ar.take();
        const size_t idat = bytes.find("IDAT");
        for (size_t i = idat + 4; i < idat + 40 && i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);   // the first picture's data, damaged
        const QString damaged = tmp.filePath(QStringLiteral("older.img"));
        tw::saveFileAtomic(damaged, bytes);
        const tw::ScopedPixelBudgetForTests budget(2 * 400 * 280);
        auto grabBox = [](const QString& path) {
            QTimer::singleShot(400, [path] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    save(box, path);
                    box->close();
                }
            });
        };
        grabBox(out + QStringLiteral("/placeholders_message.png"));
        CImageView* olderView = CImageView::Open(damaged, nullptr);
        olderView->resize(1240, 860);
        save(olderView, out + QStringLiteral("/placeholders.png"));
        CISImageEx more;
        Scene(more, 400, 280, 5);
        grabBox(out + QStringLiteral("/not_added_message.png"));
        olderView->Canvas()->Canvas().AddPicture(QStringLiteral("harbour.jpg"), more);
        delete olderView;
    }
    delete imageView;
    delete characterView;
    delete placeView;
    return 0;
}
