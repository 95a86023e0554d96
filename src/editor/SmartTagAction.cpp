#include "editor/SmartTagAction.h"

#include "items/TraitsItemList.h"
#include "navigation/WebSearchTemplate.h"
#include "platform/SafePath.h"

namespace {

const QString& placeholder()
{
    static const QString p = QString::fromUtf16(kSelTextPlaceholder);
    return p;
}

// Contains needle at a position after the first character.
bool holdsAfterStart(const QString& text, const QString& needle, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return text.indexOf(needle, 1, cs) > 0;
}

bool startsAsWebAddress(const QString& target)
{
    return target.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
           target.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

QString percentEncoded(const QString& text, bool blankAsPlus)
{
    QString out;
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved)
            out += QChar(b);
        else if (b == ' ' && blankAsPlus)
            out += u'+';
        else
            out += QStringLiteral("%%1").arg(unsigned(b), 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

} // namespace

QString ExpandSmartTagTarget(const QString& target, const QString& selection)
{
    if (!holdsAfterStart(target, placeholder()))
        return target;
    QString sel = selection;
    if (startsAsWebAddress(target)) {
        bool plus = false;
        if (holdsAfterStart(target, placeholder() + u'+') ||
            holdsAfterStart(target, WebSearchHostFragment(), Qt::CaseInsensitive))
            plus = true;
        else if (holdsAfterStart(target, placeholder() + QStringLiteral("[ ]")))
            sel.replace(QStringLiteral("  "), QStringLiteral(" "));
        sel = percentEncoded(sel, plus);
    }
    QString result = target;
    result.replace(placeholder(), sel);
    return result;
}

SmartTagStep PlanSmartTag(const TraitsItem& tag, int trigger, const QString& selection, bool manuscriptOwner)
{
    SmartTagStep step;
    if (tag.extra2 != trigger)
        return step;
    const QString target = ExpandSmartTagTarget(tag.note, manuscriptOwner ? selection : QString());
    switch (tag.extra1) {
    case 0:
        if (tag.linkId != 0) {
            step.what = SmartTagStep::OpenLinkedItem;
            step.linkId = tag.linkId;
        }
        break;
    case 1:
        if (manuscriptOwner) {
            step.what = SmartTagStep::EnterText;
            step.text = target;
        }
        break;
    case 2:
    case 3:
    {
        // The selection fills in a web address only: a path is the tag's own text.
        const QString link = tag.extra1 == 2 && startsAsWebAddress(tag.note) ? target : tag.note;
        if (!link.trimmed().isEmpty()) {
            step.what = SmartTagStep::OpenLink;
            step.text = link;
        }
        break;
    }
    case 4:
        step.what = tw::paths::isSafeComponent(target) ? SmartTagStep::OpenDictionary : SmartTagStep::RefuseDictionary;
        step.text = target;
        break;
    default:
        break;
    }
    return step;
}
