#include "app/DocumentsWiring.h"

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "documents/CharacterView.h"
#include "documents/ImageView.h"
#include "documents/PlacesView.h"
#include "documents/TimelineView.h"
#include "documents/PlotBoardView.h"

void InstallDocumentsWiring(CMainFrame* frame)
{
    auto& services = shell::services();
    auto previous = services.createView;
    services.createView = [previous](int kind, const QString& path, QWidget* parent) -> QWidget* {
        switch (kind) {
        case CImageDoc::kProjectKind: return CImageView::Open(path, parent);
        case CCharacterDoc::kProjectKind: return CCharacterView::Open(path, parent);
        case CPlacesDoc::kProjectKind: return CPlacesView::Open(path, parent);
        case CTimelineDoc::kProjectKind: return CTimelineView::Open(path, parent);
        case CPlotBoardDoc::kProjectKind: return CPlotBoardView::Open(path, parent);
        default: return previous ? previous(kind, path, parent) : nullptr;
        }
    };
    services.exportSheetText = [](int kind, const QString& path) { return ReadSheetRecordText(kind, path); };
    // A plot board brought to the front takes the project's new document titles.
    if (frame)
        QObject::connect(frame->TabHost(), &CMdiTabHost::activeChildChanged, frame, [](CChildFrame* child) {
            if (auto* view = child ? qobject_cast<CPlotBoardView*>(child->ViewWidget()) : nullptr)
                view->OnActivateView(true);
        });
}
