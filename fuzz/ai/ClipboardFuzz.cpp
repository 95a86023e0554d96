// The private clipboard records from arbitrary bytes, pasted into a
// transcript the way Paste inserts them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ai/TextCell.h"
#include "FuzzSeeds.h"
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

// Clipboard records as Copy writes them: plain text, and a role tag's cells.
std::vector<std::string> twFuzzSeeds()
{
    tw::TextCells tagged = tw::toTextCells(QStringLiteral("~"), 1);
    const tw::TextCells words = tw::toTextCells(QStringLiteral("a quiet line\nand another"), 0);
    tagged.insert(tagged.end(), words.begin(), words.end());
    return {tw::encodeClipboardRecords(tw::toTextCells(QStringLiteral("copied words"))),
            tw::encodeClipboardRecords(tagged)};
}
