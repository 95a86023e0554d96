/*
 * Turns the comma-joined text of a thesaurus entry into coloured cloud items, and cuts single
 * look-up words out of titles and banners. The list is built in one pass in which a header sets
 * the current colour and kind, and the words after it take them until the next header.
 */
#include "thesaurus/CloudItems.h"

#include "items/TraitsItemList.h"

namespace {

struct Header {
    const char* text;
    int kind;
    uint32_t colour;
};
constexpr Header kHeaders[] = {
    {"Noun:", 21, 0xFFCCA4},      {"Verb:", 37, 0xC1B7FF},     {"Adjective:", 16, 0x98E4FF},
    {"Adverb:", 29, 0xF7C9E3},    {"Synonym:", 100, 0xE3FFE2}, {"Antonym:", 0, 0x706878},
    {"Spelling:", 0, 0xE2E7FB},
};

} // namespace

void BuildCloudItemList(const QString& text, TraitsItemList& list)
{
    list.RemoveAll();
    uint32_t colour = 0xDCDCDC;
    int kind = 0;
    const QStringList pieces = text.split(QLatin1Char(','));
    // Stops before the last piece, which is added after the loop. With "Noun:,house,home" the loop
    // reads the header and adds house, and home follows below with the same colour and kind 21.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QString piece = pieces[i].trimmed();
        if (piece.isEmpty())
            continue;
        if (!piece.endsWith(QLatin1Char(':'))) {
            list.AddItem(piece, colour, kind, 0, 0);
            continue;
        }
        // Reset first, so words under a header that is not in the table do not inherit the
        // previous group's colour and kind. The match is exact, case included.
        colour = 0xDEDEDE;
        kind = 0;
        for (const Header& h : kHeaders) {
            if (piece == QLatin1String(h.text)) {
                colour = h.colour;
                kind = h.kind;
                break;
            }
        }
        if (piece == QLatin1String("Spelling:"))
            list.AddItem(QStringLiteral("Suggestion"), 0x96AEFF, 100, 0, 0);
    }
    const QString rest = pieces.last().trimmed();
    if (!rest.isEmpty())
        list.AddItem(rest, colour, kind, 0, 0);
}

QString TitleLookupWord(const QString& title)
{
    QString s = title.toLower();
    const qsizetype blank = s.lastIndexOf(QLatin1Char(' '));
    // A blank at position 0 does not count as a separator; the final trim removes it.
    if (blank > 0)
        s = s.mid(blank + 1);
    return s.trimmed();
}

QString DeepDiveWordOf(const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}
