#pragma once
// Words bound for a list kept in the 8-bit code page (keyword lists, spelling
// exceptions, item and user dictionaries): stored, a letter the code page
// lacks would become "?" for good. Every window that takes typed words into
// such a list checks them here first and stores nothing while any is refused.
#include <QString>
#include <QStringList>

class QWidget;

namespace tw {

// The entries of a word text (separated by commas and line breaks) that the
// code page cannot hold. Each once, trimmed, in the order typed.
QStringList unstorableWords(const QString& text);
// What is said about them before anything is stored.
QString unstorableWordsMessage(const QStringList& words);
// What is said about them after the rest was stored without them (an import).
QString wordsLeftOutMessage(const QStringList& words);
// Says which words of the text cannot be stored, over parent, and returns
// false; true, silently, when every word can be stored.
bool wordsCanBeStored(QWidget* parent, const QString& text);

} // namespace tw
