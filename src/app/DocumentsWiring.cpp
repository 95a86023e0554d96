#include "app/DocumentsWiring.h"

#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "documents/CharacterView.h"
#include "documents/ImageView.h"
#include "documents/PlacesView.h"
#include "documents/TimelineView.h"

void InstallDocumentsWiring(CMainFrame*)
{
    auto& services = shell::services();
    auto previous = services.createView;
    services.createView = [previous](int kind, const QString& path, QWidget* parent) -> QWidget* {
        switch (kind) {
        case CImageDoc::kProjectKind: return CImageView::Open(path, parent);
        case CCharacterDoc::kProjectKind: return CCharacterView::Open(path, parent);
        case CPlacesDoc::kProjectKind: return CPlacesView::Open(path, parent);
        case CTimelineDoc::kProjectKind: return CTimelineView::Open(path, parent);
        default: return previous ? previous(kind, path, parent) : nullptr;
        }
    };
    services.exportSheetText = [](int kind, const QString& path) { return ReadSheetRecordText(kind, path); };
}
