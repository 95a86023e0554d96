#include "dictionary_editor/VersionStamp.h"

namespace {
std::function<QDateTime()>& StampClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// The integer value of the text's leading digits (after blanks and a sign), 0 when none.
int LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) negative = text.at(i++) == u'-';
    long long value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        if (value > 2147483647LL) value = 2147483647LL;   // a long run of digits stays an int
    }
    return int(negative ? -value : value);
}
} // namespace

std::string FormatDateStamp(const QDateTime& time)
{
    return time.toLocalTime().date().toString(QStringLiteral("yy.MM.dd")).toStdString();
}

QString MakeVersionStamp(const QString& version)
{
    int major = 1, minor = 0;
    const qsizetype p = version.indexOf(u'.');
    if (p >= 0) {
        major = LeadingNumber(version.left(p));
        const QString rest = version.mid(p + 1);
        const qsizetype q = rest.indexOf(u'.');
        if (q >= 0) minor = LeadingNumber(rest.left(q));
    }
    const QString date = QString::fromStdString(FormatDateStamp(StampClockNow()));
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor, 2, 10, QChar(u'0')).arg(date);
}

QDateTime StampClockNow()
{
    return StampClock() ? StampClock()() : QDateTime::currentDateTime();
}

void SetStampClockForTesting(std::function<QDateTime()> clock)
{
    StampClock() = std::move(clock);
}
