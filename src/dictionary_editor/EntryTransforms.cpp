#include "dictionary_editor/EntryTransforms.h"

#include "language/PosLexicon.h"
#include "language/WordList.h"
#include "platform/CodePage.h"

namespace dicted {

namespace {
QString TrimEnd(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).isSpace()) --end;
    return s.left(end);
}
} // namespace

QString NormalizeEntryText(QString text)
{
    text = TrimEnd(text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    for (int pass = 0; pass < 2; ++pass) text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text.replace(QStringLiteral(",,"), QStringLiteral(","));
    text = TrimEnd(text);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u',') --end;
    text.truncate(end);
    return text;
}

bool TransformNeedsLexicon(int code)
{
    return code == kTransformPastForms || code == kTransformIngForms || code == kTransformBaseForms;
}

QString TransformEntryText(int code, const QString& text, const CPosLexicon* lexicon)
{
    if (code < kTransformLowerCase || code > kTransformSort) return text;
    if (TransformNeedsLexicon(code) && !lexicon) return text;
    QString normal = NormalizeEntryText(text);
    if (code == kTransformLowerCase) normal = normal.toLower();

    CWordList words;
    words.AddOrCountCommaSeparatedNoCase(tw::cp::toCp1252(normal));
    switch (code) {
    case kTransformPastForms:
        for (int i = 0; i < words.GetSize(); ++i) words.SetWord(i, lexicon->MakePastForm(words.GetWord(i)));
        break;
    case kTransformIngForms:
        for (int i = 0; i < words.GetSize(); ++i) words.SetWord(i, lexicon->MakeIngForm(words.GetWord(i)));
        break;
    case kTransformBaseForms:
        for (int i = 0; i < words.GetSize(); ++i) words.SetWord(i, lexicon->GetBaseForm(words.GetWord(i)));
        break;
    case kTransformShuffle:
        words.Shuffle();
        break;
    case kTransformSort:
        if (words.GetSize() >= 2) words.SortNoCase();
        break;
    default:
        break;
    }
    return tw::cp::fromCp1252(words.JoinComma());
}

} // namespace dicted
