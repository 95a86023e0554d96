#pragma once
// Shortening a text for a place with little room (a tab's title) without
// cutting a character in two. No windows; any thread.
#include <QString>

namespace tw {

// The first `count` characters a reader sees of text: whole grapheme clusters,
// so that a character outside the Basic Multilingual Plane (a surrogate pair)
// or a letter with its combining accents is kept whole or left out whole.
QString leftCharacters(const QString& text, int count);

// A document's title for its tab: "<Text>" for none; a title of more than 20
// characters is cut to its first 20 and gets "...".
QString shortDocumentTitle(const QString& title);

} // namespace tw
