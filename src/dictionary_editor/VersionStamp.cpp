/*
 * Builds version stamps by parsing the old text's leading numbers and appending the local date,
 * read through one replaceable clock that the whole process shares without a lock.
 */
#include "dictionary_editor/VersionStamp.h"

namespace dicted {
namespace {

std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> c;
    return c;
}

// The leading decimal digits of a text as a number (0 when there are none).
int leadingNumber(const QString& text)
{
    long long n = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + (c.unicode() - u'0');
        // Capping here, before the next multiplication, keeps n from overflowing and the cast to
        // int exact.
        if (n > 2147483647LL)
            return 2147483647;
    }
    return int(n);
}

} // namespace

std::string FormatDateStamp(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yy.MM.dd")).toStdString();
}

QString MakeVersionStamp(const QString& version)
{
    int major = 1, minor = 0;
    const int p = version.indexOf(u'.');
    if (p >= 0) {
        // The default 1 stands only when there is no dot: "x.4.2" gives major 0.
        major = leadingNumber(version.left(p));
        const QString rest = version.mid(p + 1);
        const int q = rest.indexOf(u'.');
        if (q >= 0)
            minor = leadingNumber(rest.left(q));
    }
    // Width 2 is a minimum: minor 3 becomes "03", 123 stays "123".
    return QStringLiteral("%1.%2.%3")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(QString::fromStdString(FormatDateStamp(stampNow())));
}

void setStampClock(std::function<QDateTime()> c) { clock() = std::move(c); }

QDateTime stampNow() { return clock() ? clock()() : QDateTime::currentDateTime(); }

} // namespace dicted
