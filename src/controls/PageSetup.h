#pragma once
// The page every print starts from: the margins, paper and orientation chosen
// in "Print Setup", kept in the "PageSetup" settings (margins in thousandths
// of an inch). Without a choice a page has margins of about 25 mm, as a
// manuscript is printed, never the printer's few millimetres.
#include <QMarginsF>

class QPrinter;
class QWidget;

namespace tw::print {

// The margin on every side of a page when none was chosen, in millimetres.
constexpr double kDefaultMarginMm = 25.0;

// The stored margins in millimetres (left, top, right, bottom).
QMarginsF StoredMargins();
// Gives a printer the stored page: margins, and paper and orientation when chosen.
void ApplyPageSetup(QPrinter& printer);
// Keeps what a printer's page is now as the page of every later print.
void StorePageSetup(const QPrinter& printer);
// The "Print Setup" command: the page setup dialog over the stored page; what
// it accepts is stored. False when cancelled.
bool RunPageSetup(QWidget* parent);

} // namespace tw::print
