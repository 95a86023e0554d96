/*
 * Gives a TextRenderer the colours and highlight words for chat roles. The set-up for an entry
 * editor handles fonts and theme itself and then calls the role function, so both callers end up
 * with one set of tags.
 */
#include "ai/ChatStyles.h"

#include "ai/TextRenderer.h"

namespace tw {

void DefineChatRoleStyles(TextRenderer& r)
{
    const COLORREF white = RGB(255, 255, 255);
    r.DefineStyle(kTagUser, RGB(0, 120, 215), white, true, 1, QStringLiteral("User:"));
    r.DefineStyle(kTagAssistant, RGB(215, 39, 0), white, true, 1, QStringLiteral("Assistant:"));
    r.DefineStyle(kTagSystem, RGB(128, 128, 128), white, true, 1, QStringLiteral("System:"));
    r.DefineStyle(kTagComment, RGB(24, 142, 44), white, true, 1, QStringLiteral("Comment:"));
    r.DefineStyle(kTagRoleplay, RGB(156, 85, 115), white, true, 1, QStringLiteral("Roleplay:"));
    r.SetStyle(10, 0, RGB(0, 120, 215), false);
    r.SetStyle(11, 0, RGB(251, 93, 101), false);
    r.SetStyle(12, 0, RGB(180, 93, 251), false);
    r.AddHighlightWord(QStringLiteral("user"), 10);
    r.AddHighlightWord(QStringLiteral("user_tag"), 10);
    r.AddHighlightWord(QStringLiteral("narrator"), 12);
    r.AddHighlightWord(QStringLiteral("assistant"), 11);
    r.AddHighlightWord(QStringLiteral("assistant_tag"), 11);
    // A non-zero id here also switches the comment pass on, since RunHighlightPasses skips it at
    // 0; 4 is the highlight id those cells receive.
    r.Rules().commentId = 4;
}

void SetUpEntryEditor(TextRenderer& r, int dpiY)
{
    r.CreateFonts(dpiY, 14);
    r.ApplyDarkTheme();
    r.m_bShowWhitespace = true;
    DefineChatRoleStyles(r);
}

} // namespace tw
