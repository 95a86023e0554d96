#include "core/ShortTitle.h"

#include <QTextBoundaryFinder>

namespace tw {

QString leftCharacters(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

QString shortDocumentTitle(const QString& title)
{
    constexpr int kShown = 20;
    if (title.isEmpty())
        return QStringLiteral("<Text>");
    const QString shown = leftCharacters(title, kShown);
    return shown.size() < title.size() ? shown + QStringLiteral("...") : title;
}

} // namespace tw
