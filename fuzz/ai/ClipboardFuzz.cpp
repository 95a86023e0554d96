// The private clipboard records from arbitrary bytes, pasted into a
// transcript the way Paste inserts them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RichTextFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    richfuzz::ensureApp();
    auto r = richfuzz::chatRenderer();
    r->LoadFromString(QStringLiteral("[###User:]Hello there\n[###Assistant:]"));
    r->SetViewport(300, 120);
    const tw::TextCells cells = r->PastableCells(std::string_view(reinterpret_cast<const char*>(data), size));
    r->InsertText(5, cells);
    r->NormalizeEndMarker();
    richfuzz::exercise(*r);
    r->Undo();
    return 0;
}
