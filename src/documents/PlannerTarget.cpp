/*
 * Sorts the stored target text into web address, local document or refused, and passes on to the
 * platform opener just the first two. Opening runs the classification first, then trims and
 * converts the text again in the same way, so both steps look at the same file. A refusal ends in
 * a warning box and false.
 */
#include "documents/PlannerTarget.h"

#include <QFileInfo>
#include <QUrl>

#include "platform/SafePath.h"
#include "platform/UiHooks.h"

PlannerTargetKind ClassifyPlannerTarget(const QString& target)
{
    const QString text = target.trimmed();
    if (text.isEmpty())
        return PlannerTargetKind::Refused;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty() ? PlannerTargetKind::Web : PlannerTargetKind::Refused;
    if (!text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1Char('\\')))
        return PlannerTargetKind::Refused;   // another scheme, or a path relative to nothing
    const QFileInfo file(tw::paths::fromStored(text));
    if (!file.exists() || !file.isFile() || file.isExecutable())
        return PlannerTargetKind::Refused;
    // The suffix is what follows the last dot, so "a.b.DESKTOP" is refused too.
    if (file.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return PlannerTargetKind::Refused;
    return PlannerTargetKind::Document;
}

bool OpenPlannerTarget(QWidget* parent, const QString& target)
{
    switch (ClassifyPlannerTarget(target)) {
    case PlannerTargetKind::Web:
        return tw::ui::openExternal(target.trimmed());
    case PlannerTargetKind::Document:
        return tw::ui::openExternal(QFileInfo(tw::paths::fromStored(target.trimmed())).absoluteFilePath());
    case PlannerTargetKind::Refused:
        break;
    }
    tw::ui::messageBox(parent,
                       QStringLiteral("\"%1\" cannot be opened: only web pages (http, https) and existing "
                                      "documents that are not programs are opened.")
                           .arg(target),
                       QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    return false;
}
