#include "controls/PageSetup.h"

#include <algorithm>
#include <cmath>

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

void storeMargin(const char* key, double mm)
{
    Settings::setInt(kSection, QString::fromLatin1(key), int(std::lround(std::max(0.0, mm) / kMillimetresPerThousandth)));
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

void StorePageSetup(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    storeMargin("LeftMargin", m.left());
    storeMargin("TopMargin", m.top());
    storeMargin("RightMargin", m.right());
    storeMargin("BottomMargin", m.bottom());
    Settings::setInt(kSection, QStringLiteral("PaperSize"), int(layout.pageSize().id()));
    Settings::setInt(kSection, QStringLiteral("Orientation"), int(layout.orientation()));
}

bool RunPageSetup(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyPageSetup(printer);
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    StorePageSetup(printer);
    return true;
}

} // namespace tw::print
