#pragma once
// The web search address a new "Open Web Page" smart tag starts with. When a
// tag is followed, "#SELTEXT#" is replaced by the text selected in the editor;
// in addresses of this search engine the words of the selection are joined
// with "+".
#include <QString>

inline QString WebSearchTemplate()
{
    return QStringLiteral("https://duckduckgo.com/?q=#SELTEXT#");
}

// The part of the search engine's host name that marks its addresses.
inline QString WebSearchHostFragment()
{
    return QStringLiteral("duckduckgo.");
}
