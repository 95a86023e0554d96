#pragma once
// The version text of a dictionary stamped with the day of saving: the major
// and minor numbers of the typed version stay, the date part is replaced.
// The date comes from a clock that tests set.
#include <functional>
#include <string>

#include <QDateTime>
#include <QString>

// The local date of the time as "%y.%m.%d" (two-digit year, month and day).
std::string FormatDateStamp(const QDateTime& time);

// "%d.%02d.%s": the major number (the leading digits before the first "."; 1
// when the text has no "."), the minor number (the leading digits between the
// first and the second "."; 0 when there is no second ".") and today's
// FormatDateStamp.
QString MakeVersionStamp(const QString& version);

// The clock of the stamps: the current time unless a test set another. An
// empty function restores the real clock.
QDateTime StampClockNow();
void SetStampClockForTesting(std::function<QDateTime()> clock);
