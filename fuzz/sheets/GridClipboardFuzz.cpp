// Decodes arbitrary bytes as the private clipboard format of copied cells and
// pastes the text it carries: foreign bytes must never pass as this process's copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "sheets/GridClipboard.h"
#include "sheets/GridData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    GridClipboard::Owner owner;
    QString text;
    if (!GridClipboard::Decode(bytes, owner, text))
        return 0;
    // No copy was made in this process: nothing can be its current copy.
    if (GridClipboard::IsCurrent(bytes))
        std::abort();
    CGridData g;
    g.m_nCursorColumn = 1;
    g.m_nCursorRow = 1;
    g.PasteText(text);
    return 0;
}
