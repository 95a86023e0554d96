#pragma once
// What a sheet or board view's document holds, in the bytes of its file.
#include <string>

#include "platform/Archive.h"
#include "sheets/SheetKindView.h"

// The document's record as a save would write it; the document stays as
// modified as it was (storing clears the flag).
inline std::string SheetRecordOf(CSheetKindView* view)
{
    tw::ArchiveWriter ar;
    const bool modified = view->Document().IsModified();
    view->Document().StoreRecord(ar);
    if (modified)
        view->Document().SetModifiedFlag();
    return ar.take();
}
