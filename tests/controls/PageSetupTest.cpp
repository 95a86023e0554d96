// The page of "Print Setup": what it keeps is the page of every later print.
#include <gtest/gtest.h>

#include <QPrinter>

#include "controls/PageSetup.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

TEST(PageSetup, WhatIsKeptIsThePageOfTheNextPrint)
{
    twtest::TempDir dir;
    const QString before = tw::Settings::fileName();
    tw::Settings::setFile(dir.file(QStringLiteral("settings.ini")));

    QPrinter fresh(QPrinter::HighResolution);
    fresh.setOutputFormat(QPrinter::PdfFormat);
    tw::print::ApplyPageSetup(fresh);
    const QMarginsF none = fresh.pageLayout().margins(QPageLayout::Millimeter);
    for (double side : {none.left(), none.top(), none.right(), none.bottom()})
        EXPECT_NEAR(side, 25.0, 0.3);   // a manuscript's margins, not the printer's

    QPrinter chosen(QPrinter::HighResolution);
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setPageSize(QPageSize(QPageSize::A5));
    chosen.setPageOrientation(QPageLayout::Landscape);
    chosen.setPageMargins(QMarginsF(30, 20, 15, 40), QPageLayout::Millimeter);
    tw::print::StorePageSetup(chosen);

    QPrinter next(QPrinter::HighResolution);
    next.setOutputFormat(QPrinter::PdfFormat);
    tw::print::ApplyPageSetup(next);
    const QPageLayout layout = next.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    EXPECT_NEAR(m.left(), 30, 0.1);
    EXPECT_NEAR(m.top(), 20, 0.1);
    EXPECT_NEAR(m.right(), 15, 0.1);
    EXPECT_NEAR(m.bottom(), 40, 0.1);

    // A stored margin out of reason gives way to the usual one.
    tw::Settings::setInt(QStringLiteral("PageSetup"), QStringLiteral("LeftMargin"), -40);
    EXPECT_NEAR(tw::print::StoredMargins().left(), 25.0, 0.3);
    tw::Settings::setFile(before);
}
