/*
 * Draws sample text as a small page. BuildPreviewText makes the text from m_Options, and
 * paintEvent draws it on a page 2.5 times the window's size, inside TextRect and in PageFont, then
 * shows it at 0.4 scale. The text is empty until BuildPreviewText is called, and that call does
 * not repaint, so after an option changes the owner rebuilds and then updates the widget.
 */
#include "editor/CTextPreviewDispWnd.h"

#include <algorithm>
#include <cstdlib>

#include <QFontInfo>
#include <QPainter>

#include "controls/DrawHelpers.h"
#include "editor/ManuscriptExport.h"

CTextPreviewDispWnd::CTextPreviewDispWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Preview"));
    // The page paints every pixel: no erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_Options.plainText = 0;
    m_Options.allCapsTitle = 1;
    m_Options.breakLines = 1;
    m_Options.useChapterNumbering = 1;
    m_Options.useDocumentTitle = 1;
    m_Options.emptyLinesBeforeTitle = 5;
    m_Options.emptyLinesAfterTitle = 2;
    m_Options.indentFirstLine = 2;
    m_Options.breakColumn = 60;
    m_Options.indentTitle = 0;
}

void CTextPreviewDispWnd::BuildPreviewText()
{
    m_PreviewText = BuildExportPreviewText(m_Options);
}

QFont CTextPreviewDispWnd::PageFont() const
{
    QFont f = tw::menuFont();
    // Qt takes only pixel sizes above 0, hence the floor of 1. A menu font of 12 becomes 24 here
    // and about 9.6 on screen.
    f.setPixelSize(std::max(1, 2 * std::abs(QFontInfo(f).pixelSize())));
    return f;
}

QRect CTextPreviewDispWnd::TextRect() const
{
    // A window 200 wide gives a page of 500, a margin of 25 on all four sides and text 450 wide.
    // The factor must match the one in paintEvent.
    const QRect page(0, 0, int(width() * 2.5), int(height() * 2.5));
    const int margin = page.width() / 20;
    QRect text = page.adjusted(margin, margin, -margin, -margin);
    if (m_Options.breakLines && m_Options.breakColumn < m_PreviewText.size()) {
        // A line broken at the column must not be wrapped again by the drawing.
        QString line = m_PreviewText.left(std::max(0, m_Options.breakColumn));
        line.remove(u'\r');
        line.replace(u'\n', u' ');
        // The first breakColumn characters stand for a full line, and the extra half allows for
        // lines with wider letters. If they measure 310, 465 is needed and a rectangle of 450
        // grows into the right margin.
        const int needed = int(1.5 * QFontMetrics(PageFont()).horizontalAdvance(line));
        if (text.width() < needed)
            text.setWidth(needed);
    }
    return text;
}

void CTextPreviewDispWnd::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    // The reduced page can fall a pixel short of the window's edges.
    target.fillRect(rect(), Qt::white);
    const QRect page(0, 0, int(width() * 2.5), int(height() * 2.5));
    tw::CMemDC2 dc(&target, page);
    // The inverse of 2.5. A width of 201 gives a page of 502, which shrinks to 200.8; that is the
    // gap the white fill above covers.
    dc.scale = 0.4;
    QPainter* p = dc.painter();
    p->fillRect(page, Qt::white);
    p->setFont(PageFont());
    p->setPen(Qt::black);
    QString shown = m_PreviewText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    p->drawText(TextRect(), Qt::TextWordWrap, shown);
}
