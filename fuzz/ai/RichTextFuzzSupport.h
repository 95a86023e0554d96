#pragma once
// What the rich text fuzz targets share: an offscreen Qt for the renderer's
// fonts and clipboard, and a renderer with the chat's styles laid out with
// fixed advances.
#include <memory>

#include <QGuiApplication>

#include "ai/ChatStyles.h"
#include "ai/HighlightPasses.h"
#include "ai/TextRenderer.h"

namespace richfuzz {

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

inline std::unique_ptr<tw::TextRenderer> chatRenderer()
{
    auto r = std::make_unique<tw::TextRenderer>();
    r->SetMeasurer(std::make_unique<tw::FixedMeasurer>(7, 14));
    tw::DefineChatRoleStyles(*r);
    r->DefineStyle(6, 0, 0, true, 2, QStringLiteral("Embedding"));
    r->DefineStyle(7, 0, 0, true, 3, QStringLiteral("Documents"));
    return r;
}

// Everything a host does with a loaded text: lay it out, colour it, cut it
// into blocks and write it out again.
inline void exercise(tw::TextRenderer& r)
{
    r.SetViewport(300, 120);
    r.Rules().commentId = 4;
    tw::RunHighlightPasses(r.Rules(), r, 0, r.CellCount());
    (void)r.GetBlocks();
    (void)r.GetTemplateBlocks();
    (void)r.GetMarkedText();
    (void)r.HitTest(150, 60);
}

} // namespace richfuzz
