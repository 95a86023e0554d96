#pragma once
// Date stamps of dictionary versions. The date comes from a clock that tests
// can set; by default it is the local time now.
#include <functional>
#include <string>

#include <QDateTime>
#include <QString>

namespace dicted {

// The local date of the time as "yy.mm.dd" (7 March 2024 gives "24.03.07").
std::string FormatDateStamp(const QDateTime& time);
// The version's major and minor numbers kept, the date part replaced by today's:
// "1.0" -> "1.00.<date>", "2.3.7" -> "2.03.<date>", "3" or "" -> "1.00.<date>".
QString MakeVersionStamp(const QString& version);

// The clock the stamps read; an empty function restores the real one.
void setStampClock(std::function<QDateTime()> clock);
QDateTime stampNow();

} // namespace dicted
