// Decodes arbitrary bytes as the private clipboard format of copied cells and
// pastes the text it carries: foreign bytes must never pass as this process's copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArray>

#include "FuzzSeeds.h"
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

// Copied cells as another instance of the program puts them on the clipboard.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    for (const QString& text : {QStringLiteral("Height\tEyes\r\n180\tgrey\r\n"), QStringLiteral("one cell")}) {
        const QByteArray bytes = GridClipboard::Encode({12345, 7}, text);
        seeds.emplace_back(bytes.constData(), size_t(bytes.size()));
    }
    return seeds;
}
