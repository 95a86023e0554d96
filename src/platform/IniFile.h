#pragma once
// The settings file's text form: the INI layout that Qt's settings classes
// read and write ("[Section]" lines, "key=value", "[General]" for keys without
// a section, "\" for a "/" inside a key, %XX escapes in names, quoted and
// escaped values, "@ByteArray(...)" for raw bytes, comma-separated lists), so
// that files written before keep their values and other tools can read ours.
#include <map>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace tw::ini {

// Full keys ("Section/Key", or "Key" at the top) to values: QString,
// QByteArray, QStringList (a value written as a comma-separated list), or
// another type that the file held as "@Variant(...)".
using Entries = std::map<QString, QVariant>;

// Reads every value; lines that are no "key=value" or "[section]" are skipped.
Entries parse(QByteArrayView data);
// The text of the file, sections in order of their names, "[General]" first.
QByteArray serialize(const Entries& entries);

} // namespace tw::ini
