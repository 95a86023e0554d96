#pragma once
// A rich text renderer laid out with fixed advances (8 pixels a character,
// 14 a line), and compact views of its cells for the checks.
#include <memory>

#include <QString>

#include "ai/TextRenderer.h"

namespace richtest {

inline std::unique_ptr<tw::TextRenderer> makeRenderer(int width = 400, int height = 0)
{
    auto r = std::make_unique<tw::TextRenderer>();
    r->SetMeasurer(std::make_unique<tw::FixedMeasurer>(8, 14));
    r->SetViewport(width, height);
    return r;
}

// Every cell up to the end: tags as "<style id>", the end marker as "$".
inline QString cells(tw::TextRenderer& r)
{
    QString out;
    for (size_t i = 0; i < r.CellCount(); ++i) {
        const tw::Cell c = r.CellAt(i);
        if (c.code == tw::kEndMarker)
            out += QLatin1Char('$');
        else if (r.IsTagCell(c))
            out += QStringLiteral("<%1>").arg(c.style);
        else
            out += QChar(c.code);
    }
    return out;
}

// The role tags of the chat: 1 "User:", 2 "Assistant:", 3 "System:".
inline void defineRoles(tw::TextRenderer& r)
{
    r.DefineStyle(1, tw::RGB(0, 120, 215), tw::RGB(255, 255, 255), true, 1, QStringLiteral("User:"));
    r.DefineStyle(2, tw::RGB(215, 39, 0), tw::RGB(255, 255, 255), true, 1, QStringLiteral("Assistant:"));
    r.DefineStyle(3, tw::RGB(128, 128, 128), tw::RGB(255, 255, 255), true, 1, QStringLiteral("System:"));
}

inline void type(tw::TextRenderer& r, const QString& text)
{
    for (QChar c : text)
        r.OnChar(c.unicode());
}

} // namespace richtest
