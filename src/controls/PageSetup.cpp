#include "controls/PageSetup.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QPageSetupDialog>
#include <QPrinter>

#include "platform/Settings.h"

namespace tw::print {

namespace {

const QString kSection = QStringLiteral("PageSetup");
constexpr double kMillimetresPerThousandth = 0.0254;

// A stored margin, or the default when none is stored or it is out of reason
// (negative, or more than 4 inches).
double marginMm(const char* key)
{
    const int v = Settings::getInt(kSection, QString::fromLatin1(key), -1);
    if (v < 0 || v > 4000)
        return kDefaultMarginMm;
    return v * kMillimetresPerThousandth;
}

} // namespace

QMarginsF StoredMargins()
{
    return {marginMm("LeftMargin"), marginMm("TopMargin"), marginMm("RightMargin"), marginMm("BottomMargin")};
}

void ApplyPageSetup(QPrinter& printer)
{
    const int size = Settings::getInt(kSection, QStringLiteral("PaperSize"), -1);
    if (size >= 0 && size < int(QPageSize::LastPageSize))
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(size)));
    const int orientation = Settings::getInt(kSection, QStringLiteral("Orientation"), -1);
    if (orientation == int(QPageLayout::Portrait) || orientation == int(QPageLayout::Landscape))
        printer.setPageOrientation(QPageLayout::Orientation(orientation));
    // The printer's own smallest margins win where they are larger.
    printer.setFullPage(false);
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF least = layout.minimumMargins();
    const QMarginsF wanted = StoredMargins();
    printer.setPageMargins(QMarginsF(std::max(wanted.left(), least.left()), std::max(wanted.top(), least.top()),
                                     std::max(wanted.right(), least.right()),
                                     std::max(wanted.bottom(), least.bottom())),
                           QPageLayout::Millimeter);
}

namespace {

// A printer's page as it is stored, key by key.
std::vector<std::pair<QString, int>> storedPage(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    const auto margin = [](double mm) { return int(std::lround(std::max(0.0, mm) / kMillimetresPerThousandth)); };
    return {{QStringLiteral("LeftMargin"), margin(m.left())},
            {QStringLiteral("TopMargin"), margin(m.top())},
            {QStringLiteral("RightMargin"), margin(m.right())},
            {QStringLiteral("BottomMargin"), margin(m.bottom())},
            {QStringLiteral("PaperSize"), int(layout.pageSize().id())},
            {QStringLiteral("Orientation"), int(layout.orientation())}};
}

void storePage(const QPrinter& printer, SettingsForm& shown)
{
    SettingsGroup page;   // the margins, paper and orientation of one page go together
    for (const auto& [key, value] : storedPage(printer))
        shown.setInt(kSection, key, value);
    page.store();
}

} // namespace

void StorePageSetup(const QPrinter& printer)
{
    SettingsForm nothingShown;
    storePage(printer, nothingShown);
}

bool RunPageSetup(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyPageSetup(printer);
    // Only what the writer changes in the dialog is stored: the page it opens
    // on may be the defaults shown while the settings could not be read.
    SettingsForm shown;
    for (const auto& [key, value] : storedPage(printer))
        shown.Showed(kSection, key, value);
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    storePage(printer, shown);
    return true;
}

} // namespace tw::print
