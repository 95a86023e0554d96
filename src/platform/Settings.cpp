#include "platform/Settings.h"

#include <memory>
#include <mutex>

#include <QFileInfo>
#include <QSettings>
#include <QVariant>

namespace tw {

namespace {

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

QString s_file; // empty: the normal per-user location

// One short-lived QSettings per call, made while the lock is held: a shared
// QSettings object would flush itself from its own thread's event loop,
// outside the lock. Qt keeps the parsed file cached between calls.
std::unique_ptr<QSettings> open()
{
    if (s_file.isEmpty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Brackenhyde"), QStringLiteral("Writer"));
    return std::make_unique<QSettings>(s_file, QSettings::IniFormat);
}

QString fullKey(const QString& section, const QString& key)
{
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

// Section and key names are matched ignoring case, as the registry does: a key
// stored as "GlobFontSize" is the same value as "globfontsize". The spelling
// already stored wins; a new key is stored as given.
QString resolvedKey(QSettings& s, const QString& section, const QString& key)
{
    const QString exact = fullKey(section, key);
    if (s.contains(exact) || (key.isEmpty() && s.childGroups().contains(section)))
        return exact;
    const QStringList parts = exact.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const QStringList names = last && !key.isEmpty() ? s.childKeys() : s.childGroups();
        QString match;
        for (const QString& n : names)
            if (n.compare(parts[i], Qt::CaseInsensitive) == 0) {
                match = n;
                break;
            }
        if (match.isEmpty()) {
            for (qsizetype k = 0; k < found.size(); ++k)
                s.endGroup();
            return exact;
        }
        found << match;
        if (!last)
            s.beginGroup(match);
    }
    for (qsizetype k = 0; k < found.size() - 1; ++k)
        s.endGroup();
    return found.join(QLatin1Char('/'));
}

bool flush(QSettings& s)
{
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace

void Settings::setFile(const QString& path)
{
    std::lock_guard g(lock());
    s_file = path;
}

QString Settings::fileName()
{
    std::lock_guard g(lock());
    auto s = open();
    return s->fileName();
}

QString Settings::folder()
{
    return QFileInfo(fileName()).absolutePath();
}

int Settings::getInt(const QString& section, const QString& key, int def)
{
    std::lock_guard g(lock());
    auto s = open();
    const QVariant v = s->value(resolvedKey(*s, section, key));
    if (!v.isValid())
        return def;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return def;
    // The registry kept 32-bit words: an unsigned value above INT_MAX reads back negative.
    return static_cast<int>(static_cast<quint32>(n));
}

bool Settings::setInt(const QString& section, const QString& key, int value)
{
    std::lock_guard g(lock());
    auto s = open();
    s->setValue(resolvedKey(*s, section, key), value);
    return flush(*s);
}

QString Settings::getString(const QString& section, const QString& key, const QString& def)
{
    std::lock_guard g(lock());
    auto s = open();
    const QVariant v = s->value(resolvedKey(*s, section, key));
    if (!v.isValid())
        return def;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool Settings::setString(const QString& section, const QString& key, const QString& value)
{
    std::lock_guard g(lock());
    auto s = open();
    s->setValue(resolvedKey(*s, section, key), value);
    return flush(*s);
}

QByteArray Settings::getBinary(const QString& section, const QString& key, bool* found)
{
    std::lock_guard g(lock());
    auto s = open();
    const QVariant v = s->value(resolvedKey(*s, section, key));
    if (found)
        *found = v.isValid();
    return v.isValid() ? v.toByteArray() : QByteArray();
}

bool Settings::setBinary(const QString& section, const QString& key, const QByteArray& value)
{
    std::lock_guard g(lock());
    auto s = open();
    s->setValue(resolvedKey(*s, section, key), value);
    return flush(*s);
}

bool Settings::contains(const QString& section, const QString& key)
{
    std::lock_guard g(lock());
    auto s = open();
    return s->contains(resolvedKey(*s, section, key));
}

void Settings::remove(const QString& section, const QString& key)
{
    std::lock_guard g(lock());
    auto s = open();
    s->remove(key.isEmpty() ? resolvedKey(*s, section, QString()) : resolvedKey(*s, section, key));
    flush(*s);
}

} // namespace tw
