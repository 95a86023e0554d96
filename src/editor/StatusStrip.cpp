#include "editor/StatusStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int StripMetrics::TopBarHeight() const
{
    return titleRowHeight + titleFontHeight / 4 + int((tagRowHeight + 4) / tagRowScale);
}

StripMetrics ComputeStripMetrics(int menuFontHeight)
{
    const int h = std::abs(menuFontHeight);
    StripMetrics m;
    m.statusHeight = std::max(10, h * 120 / 96);
    m.titleFontHeight = std::max(10, h * 120 / 96);
    m.titleRowHeight = std::max(18, h * 200 / 96);
    m.tagRowHeight = int(std::max(h * 185 / 96, 18) * m.tagRowScale);
    return m;
}

ManuscriptLayout LayoutManuscriptView(int width, int height, const StripMetrics& metrics)
{
    const int k = metrics.TopBarHeight();
    ManuscriptLayout l;
    l.topBar = QRect(0, 0, width, k + 1);
    const int editorBottom = height - metrics.statusHeight;
    l.editor = QRect(0, k, width, std::max(0, editorBottom - k));
    l.status = QRect(0, editorBottom, width, metrics.statusHeight);
    return l;
}

namespace {
// Nearest integer, halves away from zero.
int roundHalfAway(double v)
{
    return int(std::lround(v));
}
} // namespace

QString FormatStatusStatistics(const StatusValues& v, int* documentWordCount)
{
    const int length = v.chars;
    const unsigned words = v.words;
    const int estimate = int(length / 5.75);
    const bool exact = (v.countDone || words != 0) && std::abs(estimate / 10000 - int(words / 10000)) <= 5;
    if (exact) {
        if (documentWordCount)
            *documentWordCount = int(words);
        const int pages = length == 0 ? 0 : int(words / 290 + 1);
        const int seconds = int(words / 250.0 * 60 + 30);
        const int minutes = seconds / 60;
        const int hours = minutes / 60;
        const int minutesOfHour = minutes - 60 * hours;
        const int tokens = roundHalfAway(0.1 * length + 0.9 * estimate);
        const double shown = double(float(tokens) / 1000.0f);
        if (seconds < 40)
            return QString::asprintf("Words %u    Characters %d    Pages %d    TTR ~", words, length, pages);
        if (seconds < 90)
            return QString::asprintf("Words %u    Characters %d    Pages %d    TTR <1min    %0.1fk tokens", words,
                                     length, pages, shown);
        if (hours == 0)
            return QString::asprintf("Words %u    Characters %d    Pages %d    TTR %dmin    %0.1fk tokens", words,
                                     length, pages, minutesOfHour, shown);
        return QString::asprintf("Words %u    Characters %d    Pages %d    TTR %dh %dmin    %0.1fk tokens", words,
                                 length, pages, hours, minutesOfHour, shown);
    }
    if (documentWordCount)
        *documentWordCount = estimate;
    const int rounded = estimate > 1000 ? estimate / 100 * 100 : estimate;
    const int seconds = int(rounded / 250.0 * 60);
    const int minutes = seconds / 60;
    const int hours = minutes / 60;
    const int minutesOfHour = minutes - 60 * hours;
    const int tokens = roundHalfAway(0.1 * length + 0.9 * rounded);
    const int pages = length == 0 ? 0 : length / 1700 + 1;
    if (rounded <= 10000)
        return QString::asprintf("Words ~%d %d   Characters %d    Pages %d    TTR ~%dh %dmin", rounded, tokens, length,
                                 pages, hours, minutesOfHour);
    return QString::asprintf("Words ~%dk %dk   Characters %d    Pages %d    TTR ~%dh %dmin", rounded / 1000,
                             tokens / 1000, length, pages, hours, minutesOfHour);
}

QString FormatCaretPosition(const StatusValues& v)
{
    return QString::asprintf("Br %d   Ch %d ", v.caretLine, v.caretColumn);
}

QRect StatisticsRect(const QRect& strip, int statisticsWidth, int caretWidth)
{
    const int gap = caretWidth > 0 ? std::max(4, strip.height() / 2) : 0;
    const int roomRight = strip.right() + 1 - caretWidth - gap;   // first pixel the caret text may need
    QRect centred(0, strip.top(), statisticsWidth, strip.height());
    centred.moveLeft(strip.left() + (strip.width() - statisticsWidth) / 2);
    if (centred.left() >= strip.left() && centred.right() + 1 <= roomRight)
        return centred;
    return QRect(strip.left(), strip.top(), std::max(0, roomRight - strip.left()), strip.height());
}
