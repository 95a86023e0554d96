/*
 * Overloads PrintTo, which GoogleTest calls to print a compared value, for QString and
 * QStringList, writing their text in quotes.
 */
#pragma once
// Readable Qt strings in test failure messages.
#include <ostream>

#include <QString>
#include <QStringList>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    // The separator carries the next opening quote: a and b print as {"a", "b"}, an empty list as
    // {}.
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
