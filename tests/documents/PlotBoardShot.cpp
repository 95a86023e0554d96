// Draws a plot board with cards and chips for a screenshot (run under Xvfb):
//   plotboard_shot <folder>
// writes plotboard.png (the view), plotboard-export.png (the exported canvas) and
// plotboard-empty.png (an empty board with its hint).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include "controls/InplaceEdit.h"
#include "core/UserDiffData.h"
#include "documents/PlotBoardView.h"
#include "documents/PlotBoardWnd.h"
#include "navigation/ProjectHost.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "sheets/SheetHost.h"

namespace {

class ShotHost : public ProjectHost {
public:
    void BuildDocumentTagList(TraitsItemList& list, bool, int64_t* stamp) override
    {
        if (stamp)
            *stamp = 1;
        list.AddItem(QStringLiteral("Ch. 1: The Letter"), 0xA1CEBE, 2, 11, 2);
        list.AddItem(QStringLiteral("Mara Quill"), 0xF2D4C5, 6, 12, 1);
    }
};

void AddCard(CPlotBoardData& board, const char* title, const char* text, double x, double y, double w, double h,
             uint32_t color)
{
    board.AddCard(QString::fromUtf8(title), QString::fromUtf8(text), 0, 0, 10, 10);
    CPlotCard& card = *board.GetAt(board.GetCount() - 1);
    card.x = x, card.y = y, card.width = w, card.height = h;
    card.color = color;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    tw::Settings::setFile(tmp.filePath(QStringLiteral("settings.ini")));
    CUserDiffData::SetDocumentsRootForTesting(tmp.filePath(QStringLiteral("Documents")));
    sheetHost().getItemInfo = [](const QString&, int& marker, int& tag, int& kind) {
        marker = 0;
        tag = 3;
        kind = 16;
        return QStringLiteral("Act One: The Storm");
    };
    ShotHost host;
    ScopedProjectHost scoped(&host);

    CPlotBoardData board;
    board.UpdateGeometry(10);
    AddCard(board, "Inciting incident", "Mara finds her brother's letter hidden in the harbour warehouse.", 0.02, 0.02,
            0.16, 0.11, 0xC9F0F7);
    AddCard(board, "First turn", "She sails to Varn against the harbourmaster's orders.", 0.2, 0.04, 0.14, 0.1,
            0xF7C9E4);
    AddCard(board, "Storm", "The ship is wrecked on the reef; only Mara and the cook reach the shore.", 0.1, 0.16,
            0.18, 0.12, 0xA2F1F7);
    AddCard(board, "Midpoint", "The cook is not who he says.", 0.36, 0.15, 0.12, 0.08, 0xFFFFFF);
    board.GetAt(0)->linkedItems.AddItem(QStringLiteral("old title"), 0xE1E1E1, 2, 11, 0);
    board.GetAt(0)->linkedItems.AddItem(QStringLiteral("Mara Quill"), 0xF2D4C5, 6, 12, 1);
    board.GetAt(2)->linkedItems.AddItem(QStringLiteral("Mara Quill"), 0xF2D4C5, 6, 12, 1);
    board.GetAt(2)->linkedItems.AddItem(QStringLiteral("shipwreck"), 0xE5E0D8, 0, 0, 0);
    board.GetAt(2)->linkedItems.AddItem(QStringLiteral("a very long tag that will not fit on this card"), 0xE5E0D8,
                                        0, 0, 0);
    board.selected = -1;
    tw::ArchiveWriter ar;
    board.Serialize(ar);
    const QString path = tmp.filePath(QStringLiteral("plot.plb"));
    tw::saveFileAtomic(path, ar.data());

    CPlotBoardView* view = CPlotBoardView::Open(path, nullptr);
    if (!view)
        return 1;
    view->resize(1100, 760);
    view->show();
    view->raise();
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    // A dark palette colour on one card, then the third card selected with the mouse.
    CPlotBoardData& shown = view->PlotDocument().Board();
    view->PlotForm()->PaletteList().AddColorSwatch(0x6B4A2E, 0x6B4A2E);
    shown.selected = 3;
    view->OnSwatch(view->PlotForm()->PaletteList().GetSize() - 1);
    const QPoint card(int(shown.canvasWidth * 0.2), int(shown.canvasHeight * 0.22));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(card), view->Canvas()->mapToGlobal(QPointF(card)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->Canvas(), &e);
    }
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = view->frameGeometry();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(out + QStringLiteral("/plotboard.png"));
    view->Canvas()->RenderExport().copy(0, 0, 800, 500).save(out + QStringLiteral("/plotboard-export.png"));
    // A title edited in place, then "Front" from the toolbar (which takes no
    // focus): the title stays with its card.
    shown.selected = 0;
    view->Canvas()->repaint();
    view->Canvas()->EditAt(shown.GetAt(0)->titleRect.center());
    if (auto* line = view->Canvas()->EditWindow() ? view->Canvas()->EditWindow()->findChild<QLineEdit*>() : nullptr)
        line->setText(QStringLiteral("Inciting incident: the letter"));
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(out + QStringLiteral("/plotboard-editing.png"));
    view->RunCommand(plotcmd::ID_BRING_FRONT);
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(out + QStringLiteral("/plotboard-after-front.png"));
    delete view;

    // An empty board shows only its hint.
    const QString empty = tmp.filePath(QStringLiteral("empty.plb"));
    tw::saveFileAtomic(empty, std::string(4, '\0'));
    CPlotBoardView* blank = CPlotBoardView::Open(empty, nullptr);
    if (!blank)
        return 1;
    blank->resize(700, 460);
    blank->show();
    blank->raise();
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    const QRect f = blank->frameGeometry();
    screen->grabWindow(0, f.x(), f.y(), f.width(), f.height()).save(out + QStringLiteral("/plotboard-empty.png"));
    delete blank;
    return 0;
}
