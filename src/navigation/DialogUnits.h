#pragma once
// Sizes of the dialogs built in code, given in dialog units (a quarter of the
// average character width across, an eighth of the font height down), and the
// width a tabbed cloud needs to show all its tabs.
#include <QFontMetrics>
#include <QSize>
#include <QWidget>

#include "itemviews/TraitsMulti.h"

inline QSize dialogUnitsToPixels(const QWidget* w, int x, int y)
{
    const QFontMetrics fm(w->font());
    const int letters = fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    const int average = (letters / 26 + 1) / 2;
    return QSize(x * average / 4, y * fm.height() / 8);
}

// The width of the tab strip of a tabbed cloud, as a layout places it.
inline int tabStripWidth(tw::TraitsMulti& cloud)
{
    cloud.Layout(4000, 200);
    return cloud.m_arrTabs.empty() ? 0 : cloud.m_arrTabs.back().rect.right + 4;
}
