#pragma once
// What the thesaurus pane makes of a formatted entry and of its title: the
// synonym cloud's items (words coloured by the group header above them) and
// the word a command looks up. No windows.
#include <QString>

class TraitsItemList;

// Refills the list from an entry text whose lines have been joined with ",":
// group headers ("Noun:", "Verb:" ...) colour the words after them and are
// not items themselves; "Spelling:" puts the label item "Suggestion" first.
void BuildCloudItemList(const QString& text, TraitsItemList& list);
// The word the concise toggle, "More..." and the web look-ups use: the title
// lower-cased, only its last word when it holds a blank after its start, trimmed.
QString TitleLookupWord(const QString& title);
// The word a click on a banner opens the deep dive on: the text up to its
// first blank, case kept.
QString DeepDiveWordOf(const QString& text);
