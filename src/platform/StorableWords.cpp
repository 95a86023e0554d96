/*
 * Splits typed text into words, test-converts each to Windows-1252 and builds the messages that
 * name those that would lose letters; wordsCanBeStored() joins these steps into one check to make
 * before a store.
 */
#include "platform/StorableWords.h"

#include <QRegularExpression>

#include "platform/CodePage.h"
#include "platform/UiHooks.h"

namespace tw {

QStringList unstorableWords(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    QStringList words;
    for (const QString& entry : text.split(separators)) {
        const QString word = entry.trimmed();
        bool lossless = true;
        cp::toCp1252(word, &lossless);
        // Compares trimmed words, case included: "łódź, cat,łódź, Łódź" gives "łódź" once and
        // "Łódź" as well, while "cat" passes.
        if (!lossless && !words.contains(word))
            words << word;
    }
    return words;
}

QString unstorableWordsMessage(const QStringList& words)
{
    // A single arg() call puts in the joined words, so a "%1" typed inside a word is shown as
    // typed and not replaced.
    return QStringLiteral("These words cannot be stored: the program keeps these words in the Western European "
                          "character set (Windows-1252), which does not hold all their letters.\n\n%1\n\n"
                          "Change or remove them; nothing has been stored.")
        .arg(words.join(QStringLiteral("\n")));
}

QString wordsLeftOutMessage(const QStringList& words)
{
    return QStringLiteral("These words were left out: the program keeps these words in the Western European "
                          "character set (Windows-1252), which does not hold all their letters.\n\n%1")
        .arg(words.join(QStringLiteral("\n")));
}

bool wordsCanBeStored(QWidget* parent, const QString& text)
{
    const QStringList refused = unstorableWords(text);
    if (refused.isEmpty())
        return true;
    ui::messageBox(parent, unstorableWordsMessage(refused), QString(), ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

} // namespace tw
